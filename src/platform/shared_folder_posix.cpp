#include "platform/shared_folder_posix.h"

#include <unistd.h>

#include "platform/descriptor_posix.h"

namespace brax::os {
namespace {

// Whether `owner` may be trusted in `folder`: brax's own user always, the
// folder's owner always, anyone else only outside a sticky world-writable
// folder.
bool trustedIn(int folder, uid_t owner) {
  if (owner == ::geteuid()) return true;
  struct stat info {};
  if (uninterrupted([&] { return ::fstat(folder, &info); }) != 0) return false;
  bool shared = (info.st_mode & S_ISVTX) != 0 && (info.st_mode & S_IWOTH) != 0;
  return !shared || owner == info.st_uid;
}

}  // namespace

bool mayFollowLink(int folder, const struct stat& link) { return trustedIn(folder, link.st_uid); }

bool mayOpenForWriting(int folder, const struct stat& file) {
  if (!S_ISREG(file.st_mode) && !S_ISFIFO(file.st_mode)) return true;
  return trustedIn(folder, file.st_uid);
}

}  // namespace brax::os
