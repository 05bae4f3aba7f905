// Replacing an output on POSIX. Every step goes through the handle of the
// folder the walk found the list in (openat, renameat, unlinkat, the
// folder's fsync), so a folder swapped for a link after the walk is never
// followed. The new list is created with O_EXCL and O_NOFOLLOW under a name
// with a unique suffix, so it is always a file this run made: a name
// planted beforehand (a link to another file, a FIFO, another user's file)
// is never opened. While the folder is locked, killed runs' leftovers are
// removed and the new file is created and locked, so a run never removes
// another run's new list before that run holds it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/error_numbers.h"
#include "platform/descriptor_posix.h"
#include "platform/errno_codes_posix.h"
#include "platform/file_hold_linux.h"
#include "os/os_file_platform.h"
#include "platform/path_resolution_posix.h"
#include "platform/shared_folder_posix.h"
#include "os/replacement.h"
#include "os/replacement_linux.h"
#include "os/replacement_platform.h"

namespace brax::os {
namespace {

int descriptorOf(Handle handle) { return static_cast<int>(handle); }

int folderOf(const Place& place) { return static_cast<int>(place.folder); }

void closeDescriptor(int descriptor) {
  if (descriptor >= 0) ::close(descriptor);
}

// A folder that takes no new file: the list is then written in place.
bool folderRefusesNewFile(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENAMETOOLONG || error == ELOOP;
}

// Brief waits for the folder's lock: another run holds it only while it
// creates its new file.
bool lockFolder(int folder) {
  bool locked = false;
  waitOutBriefHolder([&] {
    locked = uninterrupted([&] { return ::flock(folder, LOCK_EX | LOCK_NB); }) == 0;
    return !locked && errno == EWOULDBLOCK;
  });
  return locked;
}

bool sameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Whether `name` in `folder` is a name BRAX.CFG gives (an input, an output,
// the log): each is walked to its place, which is then compared, so a link
// BRAX.CFG names keeps what it leads to too.
bool givenByConfiguration(int folder, const char* name) {
  struct stat here {};
  if (uninterrupted([&] { return ::fstat(folder, &here); }) != 0) return true;
  int count = 0;
  const char* const* names = keptNames(&count);
  for (int i = 0; i < count; ++i) {
    Place place;
    if (walkName(names[i], place) != 0) continue;
    struct stat there {};
    bool same = std::strcmp(place.name, name) == 0 &&
                uninterrupted([&] { return ::fstat(folderOf(place), &there); }) == 0 && sameFile(here, there);
    releaseWalkedPlace(place);
    if (same) return true;
  }
  return false;
}

// A leftover is removed only when it is surely a killed run's own: ours (or,
// for a root run, the list owner's, given just before the rename), a
// regular file with one link, held by nobody (a live run holds its new list
// from the moment it creates it, under the folder's lock we hold), and no
// name BRAX.CFG gives.
void removeLeftover(int folder, const char* name, uid_t listOwner) {
  struct stat named {};
  if (uninterrupted([&] { return ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW); }) != 0) return;
  bool ours = named.st_uid == ::geteuid() || (::geteuid() == 0 && named.st_uid == listOwner);
  if (!S_ISREG(named.st_mode) || named.st_nlink != 1 || !ours) return;
  if (givenByConfiguration(folder, name)) return;
  int leftover = openDescriptorAt(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
  if (leftover < 0) return;
  struct stat opened {};
  if (uninterrupted([&] { return ::fstat(leftover, &opened); }) == 0 && sameFile(opened, named) &&
      opened.st_nlink == 1 && uninterrupted([&] { return ::flock(leftover, LOCK_EX | LOCK_NB); }) == 0) {
    uninterrupted([&] { return ::unlinkat(folder, name, 0); });
  }
  ::close(leftover);
}

void removeLeftovers(int folder, const char* fileName, uid_t listOwner) {
  int listingDescriptor = uninterrupted([&] { return ::dup(folder); });
  if (listingDescriptor < 0) return;
  DIR* listing = ::fdopendir(listingDescriptor);
  if (listing == nullptr) {
    ::close(listingDescriptor);
    return;
  }
  while (const dirent* entry = nextEntry(listing)) {
    if (isBesideNameOf(entry->d_name, fileName)) removeLeftover(folder, entry->d_name, listOwner);
  }
  ::closedir(listing);
}

// The longest name the folder's file system takes for one entry.
std::size_t longestFileName(int folder) {
  long longest = folder >= 0 ? ::fpathconf(folder, _PC_NAME_MAX) : -1;
  return longest > 0 ? static_cast<std::size_t>(longest) : 255;
}

// The process's file mode creation mask: a new list with no old one gets
// the bits a plain create would give it.
mode_t creationMask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The old list's owner and group for the whole new list, then its bits (a
// change of owner clears the set-id bits).
std::uint16_t giveOwner(int created, int old) {
  struct stat info {};
  if (uninterrupted([&] { return ::fstat(old, &info); }) != 0 ||
      uninterrupted([&] { return ::fchown(created, info.st_uid, info.st_gid); }) != 0 ||
      uninterrupted([&] { return ::fchmod(created, info.st_mode & 07777); }) != 0) {
    return codeFromErrno(errno);
  }
  return 0;
}

// Whether the list's name still leads to the old list held (or, with none,
// to nothing): a list another program saved there by rename while we
// converted is not replaced. What is left is the moment between this look
// and the rename: Linux has no rename that compares first.
bool stillLeadsToHeld(const Place& place, Handle old) {
  struct stat named {};
  bool there = uninterrupted([&] { return ::fstatat(folderOf(place), place.name, &named, AT_SYMLINK_NOFOLLOW); }) == 0;
  if (!there) return errno == ENOENT && old == kNoHandle;
  struct stat held {};
  return old != kNoHandle && uninterrupted([&] { return ::fstat(descriptorOf(old), &held); }) == 0 &&
         sameFile(named, held);
}

}  // namespace

std::uint16_t holdOldList(Place& place, Handle* old, ReplaceWay* way) {
  *old = kNoHandle;
  *way = ReplaceWay::beside;
  struct stat named {};
  for (int tries = 0;; ++tries) {
    if (uninterrupted([&] { return ::fstatat(folderOf(place), place.name, &named, AT_SYMLINK_NOFOLLOW); }) != 0)
      return errno == ENOENT ? 0 : codeFromErrno(errno);  // ENOENT: no old list
    // A link that took the name since the walk is followed as the walk
    // would have.
    if (!S_ISLNK(named.st_mode) || place.kernelFollows || tries > 0) break;
    if (std::uint16_t code = walkOnFromLink(place); code != 0) return code;
  }
  // Another user's file planted in a shared folder is not written.
  if (!mayOpenForWriting(folderOf(place), named)) return kAccessDenied;
  if (!S_ISREG(named.st_mode) || named.st_nlink != 1 || place.kernelFollows) {
    *way = ReplaceWay::inPlace;
    return 0;
  }
  // A list mounted over (a bind mount) cannot be renamed over.
  struct stat folderInfo {};
  if (uninterrupted([&] { return ::fstat(folderOf(place), &folderInfo); }) != 0) return codeFromErrno(errno);
  if (folderInfo.st_dev != named.st_dev || mountedOver(folderOf(place), place.name)) {
    *way = ReplaceWay::inPlace;
    return 0;
  }

  if (writtenElsewhere(folderOf(place), place.name, named)) return kSharingViolation;
  int held =
      openDescriptorAt(folderOf(place), place.name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
  if (held < 0) return codeFromErrno(errno);
  struct stat opened {};
  std::uint16_t code = 0;
  if (uninterrupted([&] { return ::fstat(held, &opened); }) != 0) {
    code = codeFromErrno(errno);
  } else if (!sameFile(opened, named)) {
    code = kSharingViolation;  // swapped under us: look again
  } else {
    code = holdExclusively(held, true);
  }
  if (code != 0) {
    ::close(held);
    return code;
  }
  *old = held;
  return 0;
}

// The old list lies at `place`: brax followed every link on the way itself.
std::uint16_t createBeside(const Place& place, Handle old, char* newPath, std::size_t capacity, Handle* created,
                           bool* refused) {
  *created = kNoHandle;
  *refused = false;
  int folder = readableFolder(folderOf(place));
  if (folder >= 0 && keepsItsEntries(folder)) {
    ::close(folder);
    *refused = true;
    return 0;
  }
  struct stat oldInfo {};
  uid_t listOwner = old != kNoHandle && uninterrupted([&] { return ::fstat(descriptorOf(old), &oldInfo); }) == 0
                        ? oldInfo.st_uid
                        : ::geteuid();
  if (folder >= 0 && lockFolder(folder)) removeLeftovers(folder, place.name, listOwner);

  // Until the old list's looks are taken over, only we may open it. The
  // long form of the name beside keeps the list's name; one the folder's
  // file system would find too long takes the short form.
  bool shortForm = std::strlen(place.name) + kBesideSuffixLength > longestFileName(folderOf(place));
  Handle made = kNoHandle;
  std::uint16_t code = createUnderNewName(place.folder, place.name, std::strlen(place.name), 0, shortForm, newPath,
                                          capacity, &made, refused);
  int descriptor = made == kNoHandle ? -1 : descriptorOf(made);
  if (descriptor >= 0) {
    code = holdExclusively(descriptor, true);
    if (code != 0) {
      uninterrupted([&] { return ::unlinkat(folderOf(place), newPath, 0); });
      ::close(descriptor);
      descriptor = -1;
      if (code == kSharingViolation) code = kAccessDenied;  // nobody else can hold a file just made
    }
  }
  closeDescriptor(folder);  // releases the folder's lock
  if (descriptor >= 0) *created = descriptor;
  return code;
}

NewFile createNewFile(Handle folder, const char* newPath, Handle* created, std::uint16_t* code) {
  *created = kNoHandle;
  int descriptor = openDescriptorAt(static_cast<int>(folder), newPath,
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (descriptor >= 0) {
    *created = descriptor;
    return NewFile::created;
  }
  if (errno == EEXIST) return NewFile::nameTaken;
  if (errno == ENAMETOOLONG) return NewFile::nameTooLong;
  if (folderRefusesNewFile(errno)) return NewFile::refused;
  *code = codeFromErrno(errno);
  return NewFile::failed;
}

std::uint64_t processAndTime() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::uint64_t>(::getpid()) << 40 ^ static_cast<std::uint64_t>(now.tv_sec) << 20 ^
         static_cast<std::uint64_t>(now.tv_nsec);
}

bool takeOverLooks(Handle old, Handle created) {
  int target = descriptorOf(created);
  if (old == kNoHandle) {
    mode_t bits = 0666 & ~creationMask();
    return uninterrupted([&] { return ::fchmod(target, bits); }) == 0;
  }
  int source = descriptorOf(old);
  struct stat info {};
  if (uninterrupted([&] { return ::fstat(source, &info); }) != 0) return false;
  // The attributes now; the owner only once the list is whole (putInPlace),
  // so that a killed run's leftover stays ours and the next run removes it.
  // Here only whether that owner can be given: another user's only by root,
  // and the group is tried at once (it does not decide what is removed).
  if (!copyAttributes(source, target)) return false;
  if (info.st_uid != ::geteuid() && ::geteuid() != 0) return false;
  return uninterrupted([&] { return ::fchown(target, static_cast<uid_t>(-1), info.st_gid); }) == 0;
}

std::uint16_t putInPlace(Handle created, const char* newPath, Handle old, const Place& place) {
  int descriptor = descriptorOf(created);
  int within = folderOf(place);
  // The old list's owner and bits, then all of it on disk before it is
  // named: after a crash the name holds the old list or the new one, whole
  // and with the old one's looks.
  std::uint16_t code = 0;
  if (old != kNoHandle) code = giveOwner(descriptor, descriptorOf(old));
  if (code == 0 && uninterrupted([&] { return ::fsync(descriptor); }) != 0 && errno != EINVAL)
    code = codeFromErrno(errno);
  if (code == 0 && !stillLeadsToHeld(place, old)) code = kAccessDenied;
  if (code == 0 && uninterrupted([&] { return ::renameat(within, newPath, within, place.name); }) != 0)
    code = codeFromErrno(errno);
  if (code != 0) {
    uninterrupted([&] { return ::unlinkat(within, newPath, 0); });
  } else {
    // The new name on disk too, so a logged conversion survives a power
    // loss.
    int folder = readableFolder(within);
    if (folder >= 0) {
      uninterrupted([&] { return ::fsync(folder); });
      ::close(folder);
    }
  }
  ::close(descriptor);
  releaseHandle(old);
  return code;
}

void removeBeside(Handle created, const char* newPath, Handle old, const Place& place) {
  uninterrupted([&] { return ::unlinkat(folderOf(place), newPath, 0); });
  ::close(descriptorOf(created));
  releaseHandle(old);
}

}  // namespace brax::os
