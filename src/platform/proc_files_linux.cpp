// What only Linux can tell about a folder; the walk (path_resolution_posix.cpp) asks.
#include "platform/proc_files_linux.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include "platform/descriptor_posix.h"

namespace brax::os {

// A link in /proc names an open file or a process, not a path: only the
// kernel can follow it.
bool inProcFiles(int folder) {
  struct statfs info {};
  return uninterrupted([&] { return ::fstatfs(folder, &info); }) == 0 &&
         info.f_type == static_cast<decltype(info.f_type)>(PROC_SUPER_MAGIC);
}

}  // namespace brax::os
