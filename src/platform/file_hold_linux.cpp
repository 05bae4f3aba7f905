#include "platform/file_hold_linux.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "base/error_numbers.h"
#include "platform/descriptor_posix.h"
#include "platform/errno_codes_posix.h"

namespace brax::os {
namespace {

// A file system that keeps no locks (NFS without a lock daemon, some FUSE
// file systems): the file is used without them rather than counted absent.
bool noLocksHere(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}


struct flock wholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however long the file grows
  return lock;
}

}  // namespace

std::uint16_t holdExclusively(int descriptor, bool forWriting) {
  // flock: conflicts with every other open file description, also of this
  // process.
  if (uninterrupted([&] { return ::flock(descriptor, LOCK_EX | LOCK_NB); }) != 0) {
    if (errno == EWOULDBLOCK) return kSharingViolation;
    if (!noLocksHere(errno)) return codeFromErrno(errno);
  }

  // Record locks (fcntl, lockf) are another kind that flock does not see.
  // Open-file-description locks conflict with both kinds of record lock and
  // live as long as this descriptor, like the flock lock. A descriptor open
  // for reading can only take a shared one, so first ask whether anyone
  // holds any.
  if (!forWriting) {
    struct flock probe = wholeFile(F_WRLCK);
    if (uninterrupted([&] { return ::fcntl(descriptor, F_OFD_GETLK, &probe); }) == 0 && probe.l_type != F_UNLCK)
      return kSharingViolation;
  }
  struct flock lock = wholeFile(forWriting ? F_WRLCK : F_RDLCK);
  if (uninterrupted([&] { return ::fcntl(descriptor, F_OFD_SETLK, &lock); }) != 0) {
    if (errno == EAGAIN || errno == EACCES) return kSharingViolation;
    if (!noLocksHere(errno)) return codeFromErrno(errno);
  }

  // A file that another program has open for writing is not read: a read
  // lease is refused exactly then. It is given back at once (while held, a
  // writer's open would wait for it). Where no lease can be had (not the
  // file's owner and no CAP_LEASE, a file system without leases) the
  // conversion's own check remains: an input that changed while it was
  // read is not taken as converted.
  if (!forWriting) {
    if (uninterrupted([&] { return ::fcntl(descriptor, F_SETLEASE, F_RDLCK); }) == 0) {
      uninterrupted([&] { return ::fcntl(descriptor, F_SETLEASE, F_UNLCK); });
    } else if (errno == EAGAIN) {
      return kSharingViolation;
    }
  }
  return 0;
}

}  // namespace brax::os
