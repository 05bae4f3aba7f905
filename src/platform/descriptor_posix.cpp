/*
 * Opens files on descriptors above the standard three, moving a lower one by duplicating it.
 */
#include "platform/descriptor_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace brax::os {

int openDescriptor(const char* path, int flags, mode_t mode) {
  int descriptor = uninterrupted([&] { return ::open(path, flags, mode); });
  if (descriptor < 0 || descriptor > STDERR_FILENO) return descriptor;
  int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  // The close may change errno, so the caller gets the duplication's own error.
  int failure = errno;
  ::close(descriptor);
  errno = failure;
  return moved;
}

}  // namespace brax::os
