/*
 * Opens names relative to a held folder; a listing goes through readableFolder to
 * openDescriptorAt, so its descriptor too ends up above the standard three.
 */
#include "platform/descriptor_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace brax::os {

int openDescriptorAt(int folder, const char* name, int flags, mode_t mode) {
  int descriptor = uninterrupted([&] { return ::openat(folder, name, flags, mode); });
  if (descriptor < 0 || descriptor > STDERR_FILENO) return descriptor;
  int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  // close may overwrite errno, which must still explain a failed fcntl.
  int failure = errno;
  ::close(descriptor);
  errno = failure;
  return moved;
}

int readableFolder(int folder) {
  return openDescriptorAt(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY, 0);
}

DIR* openListingAt(int folder) {
  int descriptor = readableFolder(folder);
  if (descriptor < 0) return nullptr;
  DIR* listing = ::fdopendir(descriptor);
  // Only a successful fdopendir takes over the descriptor.
  if (listing == nullptr) {
    int failure = errno;
    ::close(descriptor);
    errno = failure;
  }
  return listing;
}

}  // namespace brax::os
