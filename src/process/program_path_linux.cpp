// What the program path asks that only Linux answers: argv[0] from
// /proc/self/cmdline, and the running executable as /proc/self/exe.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/descriptor_posix.h"
#include "process/program_path_posix.h"

namespace brax {

const char kRunningExecutable[] = "/proc/self/exe";

// argv[0] as the program was started, into `name` (NUL-terminated); false
// when it cannot be read or is longer than any path.
bool readStartedName(LongPath* name) {
  int descriptor = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  std::size_t filled = 0;
  bool ended = false;
  while (!ended && filled < LongPath::kCapacity) {
    ssize_t count =
        os::uninterrupted([&] { return ::read(descriptor, name->bytes + filled, LongPath::kCapacity - filled); });
    if (count <= 0) break;
    ended = std::memchr(name->bytes + filled, '\0', static_cast<std::size_t>(count)) != nullptr;
    filled += static_cast<std::size_t>(count);
  }
  close(descriptor);
  if (!ended) return false;
  name->length = std::strlen(name->bytes);
  return true;
}

}  // namespace brax
