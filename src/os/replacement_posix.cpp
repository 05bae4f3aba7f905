// Replacing an output on POSIX. The new list is created with O_EXCL and
// O_NOFOLLOW under a name with a unique suffix, so it is always a file this
// run made: a name planted beforehand (a link to another file, a FIFO,
// another user's file) is never opened. While the folder is locked, killed
// runs' leftovers are removed and the new file is created and locked, so a
// run never removes another run's new list before that run holds it.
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
#include "os/replacement.h"
#include "os/replacement_linux.h"
#include "os/replacement_platform.h"

namespace brax::os {
namespace {

int descriptorOf(Handle handle) { return static_cast<int>(handle); }

void closeDescriptor(int descriptor) {
  if (descriptor >= 0) ::close(descriptor);
}

int openFolder(const char* folder) {
  return openDescriptor(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY, 0);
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

// A leftover is removed only when it is surely a killed run's own: ours, a
// regular file with one link, and held by nobody (a live run holds its new
// list from the moment it creates it, under the folder's lock we hold).
void removeLeftover(int folder, const char* name) {
  struct stat named {};
  if (uninterrupted([&] { return ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW); }) != 0) return;
  if (!S_ISREG(named.st_mode) || named.st_nlink != 1 || named.st_uid != ::geteuid()) return;
  int leftover = uninterrupted(
      [&] { return ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); });
  if (leftover < 0) return;
  struct stat opened {};
  if (uninterrupted([&] { return ::fstat(leftover, &opened); }) == 0 && opened.st_dev == named.st_dev &&
      opened.st_ino == named.st_ino && opened.st_nlink == 1 &&
      uninterrupted([&] { return ::flock(leftover, LOCK_EX | LOCK_NB); }) == 0) {
    uninterrupted([&] { return ::unlinkat(folder, name, 0); });
  }
  ::close(leftover);
}

void removeLeftovers(int folder, const char* fileName) {
  int listingDescriptor = uninterrupted([&] { return ::dup(folder); });
  if (listingDescriptor < 0) return;
  DIR* listing = ::fdopendir(listingDescriptor);
  if (listing == nullptr) {
    ::close(listingDescriptor);
    return;
  }
  while (const dirent* entry = nextEntry(listing)) {
    if (isBesideNameOf(entry->d_name, fileName)) removeLeftover(folder, entry->d_name);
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

}  // namespace

std::uint16_t holdOldList(const char* path, Handle* old, ReplaceWay* way) {
  *old = kNoHandle;
  *way = ReplaceWay::beside;
  struct stat named {};
  if (uninterrupted([&] { return ::lstat(path, &named); }) != 0) {
    return errno == ENOENT ? 0 : codeForName(errno, path);  // ENOENT: no old list
  }
  if (!S_ISREG(named.st_mode) || named.st_nlink != 1) {
    *way = ReplaceWay::inPlace;
    return 0;
  }
  // A list mounted over (a bind mount) cannot be renamed over.
  char folder[kPlatformNameCapacity];
  const char* fileName = nullptr;
  splitFolder(path, folder, sizeof folder, &fileName);
  struct stat folderInfo {};
  if (uninterrupted([&] { return ::stat(folder, &folderInfo); }) != 0) return codeForName(errno, path);
  if (folderInfo.st_dev != named.st_dev || mountedOver(path, folder)) {
    *way = ReplaceWay::inPlace;
    return 0;
  }

  if (writtenElsewhere(path, named)) return kSharingViolation;
  int held = openDescriptor(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
  if (held < 0) return codeForName(errno, path);
  struct stat opened {};
  std::uint16_t code = 0;
  if (uninterrupted([&] { return ::fstat(held, &opened); }) != 0) {
    code = codeFromErrno(errno);
  } else if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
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

// The old list lies at `path`: brax followed every link on the way itself.
std::uint16_t createBeside(const char* path, Handle /*old*/, char* newPath, std::size_t capacity,
                           Handle* created, bool* refused) {
  *created = kNoHandle;
  *refused = false;
  char folderPath[kPlatformNameCapacity];
  const char* fileName = nullptr;
  splitFolder(path, folderPath, sizeof folderPath, &fileName);
  int folder = openFolder(folderPath);
  if (folder >= 0 && keepsItsEntries(folder)) {
    ::close(folder);
    *refused = true;
    return 0;
  }
  if (folder >= 0 && lockFolder(folder)) removeLeftovers(folder, fileName);

  // Until the old list's looks are taken over, only we may open it. The
  // long form of the name beside keeps the list's name; one the folder's
  // file system would find too long takes the short form.
  bool shortForm = std::strlen(fileName) + kBesideSuffixLength > longestFileName(folder);
  Handle made = kNoHandle;
  std::uint16_t code = createUnderNewName(path, std::strlen(path), static_cast<std::size_t>(fileName - path),
                                          shortForm, newPath, capacity, &made, refused);
  int descriptor = made == kNoHandle ? -1 : descriptorOf(made);
  if (descriptor >= 0) {
    code = holdExclusively(descriptor, true);
    if (code != 0) {
      uninterrupted([&] { return ::unlink(newPath); });
      ::close(descriptor);
      descriptor = -1;
      if (code == kSharingViolation) code = kAccessDenied;  // nobody else can hold a file just made
    }
  }
  closeDescriptor(folder);  // releases the folder's lock
  if (descriptor >= 0) *created = descriptor;
  return code;
}

NewFile createNewFile(const char* newPath, Handle* created, std::uint16_t* code) {
  *created = kNoHandle;
  int descriptor =
      openDescriptor(newPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (descriptor >= 0) {
    *created = descriptor;
    return NewFile::created;
  }
  if (errno == EEXIST) return NewFile::nameTaken;
  if (errno == ENAMETOOLONG) return NewFile::nameTooLong;
  if (folderRefusesNewFile(errno)) return NewFile::refused;
  *code = codeForName(errno, newPath);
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

std::uint16_t putInPlace(Handle created, const char* newPath, Handle old, const char* path) {
  int descriptor = descriptorOf(created);
  // The old list's owner and bits, then all of it on disk before it is
  // named: after a crash the name holds the old list or the new one, whole
  // and with the old one's looks.
  std::uint16_t code = 0;
  if (old != kNoHandle) code = giveOwner(descriptor, descriptorOf(old));
  if (code == 0 && uninterrupted([&] { return ::fsync(descriptor); }) != 0 && errno != EINVAL)
    code = codeFromErrno(errno);
  if (code == 0 && uninterrupted([&] { return ::rename(newPath, path); }) != 0) code = codeForName(errno, path);
  if (code != 0) {
    uninterrupted([&] { return ::unlink(newPath); });
  } else {
    // The new name on disk too, so a logged conversion survives a power
    // loss.
    char folderPath[kPlatformNameCapacity];
    const char* fileName = nullptr;
    splitFolder(path, folderPath, sizeof folderPath, &fileName);
    int folder = openFolder(folderPath);
    if (folder >= 0) {
      uninterrupted([&] { return ::fsync(folder); });
      ::close(folder);
    }
  }
  ::close(descriptor);
  releaseHandle(old);
  return code;
}

void removeBeside(Handle created, const char* newPath, Handle old) {
  uninterrupted([&] { return ::unlink(newPath); });
  ::close(descriptorOf(created));
  releaseHandle(old);
}

}  // namespace brax::os
