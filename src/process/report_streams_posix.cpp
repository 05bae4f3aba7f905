#include <sys/stat.h>
#include <unistd.h>

#include "process/report_streams_platform.h"

namespace brax::os {

bool errorStreamIsWatched() { return true; }

bool isTerminal(Handle handle) { return ::isatty(static_cast<int>(handle)) == 1; }

// `brax >log 2>&1` and a shared pipe give both descriptors one file: the
// same device and inode.
bool sameFile(Handle first, Handle second) {
  struct stat a {};
  struct stat b {};
  if (::fstat(static_cast<int>(first), &a) != 0 || ::fstat(static_cast<int>(second), &b) != 0) return true;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace brax::os
