// The steps of replacing a list that Linux alone offers (replacement_posix.cpp
// uses them): the folder's append-only and immutable marks, read leases,
// extended attributes with Linux's signatures, and mount ids. Another Unix
// supplies its own answers to replacement_linux.h.
#include "os/replacement_linux.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/descriptor_posix.h"

namespace brax::os {

// A folder marked append-only or immutable (chattr +a, +i) keeps every
// entry it has: a new list beside could be neither renamed over the old
// one nor removed. File systems without these marks have none.
bool keepsItsEntries(int folder) {
  int flags = 0;
  if (uninterrupted([&] { return ::ioctl(folder, FS_IOC_GETFLAGS, &flags); }) != 0) return false;
  return (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

// Whether another program has the old list open for writing (a shell's
// "exec 3>>LIST", say): its later writes would go into the old file once
// the new one has its name. A read lease is refused exactly then; it is
// taken on a descriptor of its own before ours for writing exists (ours
// would refuse it too), and given back at once. Where no lease can be had
// (neither the file's owner nor CAP_LEASE, a file system without leases),
// no writer is seen.
bool writtenElsewhere(int folder, const char* name, const struct stat& named) {
  int probe = openDescriptorAt(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
  if (probe < 0) return false;
  bool written = false;
  struct stat opened {};
  if (uninterrupted([&] { return ::fstat(probe, &opened); }) == 0 && opened.st_dev == named.st_dev &&
      opened.st_ino == named.st_ino) {
    if (uninterrupted([&] { return ::fcntl(probe, F_SETLEASE, F_RDLCK); }) == 0) {
      uninterrupted([&] { return ::fcntl(probe, F_SETLEASE, F_UNLCK); });
    } else {
      written = errno == EAGAIN;
    }
  }
  ::close(probe);
  return written;
}

// Copies every extended attribute the old list carries (access lists
// included). Attributes the system keeps for itself (security.*) may be
// refused without harm; any other failure means the new list would not be
// what the old one was.
bool copyAttributes(int old, int created) {
  static char names[64 * 1024];
  static char value[64 * 1024];
  ssize_t listed = uninterrupted([&] { return ::flistxattr(old, names, sizeof names); });
  if (listed < 0) return errno == ENOTSUP;
  for (ssize_t at = 0; at < listed; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    const char* name = names + at;
    bool systemKept = std::strncmp(name, "security.", 9) == 0;
    ssize_t size = uninterrupted([&] { return ::fgetxattr(old, name, value, sizeof value); });
    if (size < 0) {
      if (errno == ENODATA || systemKept) continue;
      return false;
    }
    if (uninterrupted([&] { return ::fsetxattr(created, name, value, static_cast<std::size_t>(size), 0); }) != 0 &&
        !systemKept)
      return false;
  }
  return true;
}

// Whether the file lies on another mount than its folder: a bind mount of
// one file keeps the device number, only the mount id tells.
bool mountedOver(int folder, const char* name) {
  struct statx file {};
  struct statx parent {};
  if (uninterrupted([&] { return ::statx(folder, name, AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &file); }) != 0 ||
      uninterrupted([&] { return ::statx(folder, "", AT_EMPTY_PATH, STATX_MNT_ID, &parent); }) != 0) {
    return false;
  }
  if ((file.stx_mask & STATX_MNT_ID) == 0 || (parent.stx_mask & STATX_MNT_ID) == 0) return false;
  return file.stx_mnt_id != parent.stx_mnt_id;
}

}  // namespace brax::os
