// The file seam on POSIX. Windows semantics the text files rely on are
// rebuilt here: exclusive opens (file_hold_linux), outputs replaced whole
// (replacement_posix), "create" that never empties a file
// someone else holds, directories refused, case-blind names, and the
// Windows error numbers.
#include <dirent.h>
#include <fcntl.h>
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
#include "os/os_file.h"
#include "os/os_file_platform.h"
#include "platform/path_resolution_posix.h"
#include "platform/shared_folder_posix.h"

namespace brax::os {
namespace {

int descriptorOf(Handle handle) { return static_cast<int>(handle); }

// Closes a descriptor this seam opened and that is not handed out.
void discard(int descriptor) { ::close(descriptor); }

int folderOf(const Place& place) { return static_cast<int>(place.folder); }

// Another user's regular file or FIFO planted in a sticky world-writable
// folder is not opened for writing (looked at before the open, so a
// planted FIFO is not even opened, and again on the file opened).
bool mayWriteNamed(const Place& place) {
  struct stat named {};
  if (uninterrupted([&] { return ::fstatat(folderOf(place), place.name, &named, AT_SYMLINK_NOFOLLOW); }) != 0)
    return true;  // nothing there yet: the open says
  return mayOpenForWriting(folderOf(place), named);
}

// One open of the place's name, never through a link there: one that took
// the name since the walk is followed as the walk would have (the rule of
// shared folders), and the file it leads to opened instead.
int openAtPlace(Place& place, int flags, bool writing, std::uint16_t* code) {
  *code = 0;
  for (int tries = 0;; ++tries) {
    if (writing && !mayWriteNamed(place)) {
      *code = kAccessDenied;
      return -1;
    }
    int descriptor = openDescriptorAt(folderOf(place), place.name, place.kernelFollows ? flags : flags | O_NOFOLLOW,
                                      0666);
    if (descriptor >= 0 || errno != ELOOP || place.kernelFollows || tries > 0) {
      if (descriptor < 0) *code = codeFromErrno(errno);
      return descriptor;
    }
    if ((*code = walkOnFromLink(place)) != 0) return -1;
  }
}

}  // namespace

// The file behind its links, its folder held: an output is replaced there,
// and a link another user planted in a shared folder is not followed.
std::uint16_t platformName(const char* name, Place& place) { return walkName(name, place); }

void releasePlace(Place& place) { releaseWalkedPlace(place); }

std::uint16_t openOnce(Place& place, OpenMode mode, Handle* handle) {
  *handle = kNoHandle;
  // O_NONBLOCK only for the open itself: a FIFO without a partner must not
  // hang the run. It is cleared at once below.
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  switch (mode) {
    case OpenMode::read:
      flags |= O_RDONLY;
      break;
    case OpenMode::createWrite:
    case OpenMode::replaceWrite:
      flags |= O_WRONLY | O_CREAT;
      break;  // no O_TRUNC: see below
    case OpenMode::keepWrite:
      flags |= O_WRONLY;
      break;
    // The log's modes: each write is on disk when it returns, so a power
    // loss keeps every entry written before it whole, in order.
    case OpenMode::createNew:
      flags |= O_WRONLY | O_CREAT | O_EXCL | O_DSYNC;
      break;
    case OpenMode::appendWrite:
      flags |= O_WRONLY | O_DSYNC;
      break;
  }
  bool writing = mode != OpenMode::read;
  std::uint16_t code = 0;
  int descriptor = openAtPlace(place, flags, writing, &code);
  if (descriptor < 0) return code;

  int status = uninterrupted([&] { return ::fcntl(descriptor, F_GETFL); });
  if (status != -1) uninterrupted([&] { return ::fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK); });

  struct stat info;
  if (uninterrupted([&] { return ::fstat(descriptor, &info); }) != 0) {
    code = codeFromErrno(errno);
    discard(descriptor);
    return code;
  }
  // Planted between the look and the open: closed again, nothing written.
  if (S_ISDIR(info.st_mode) || (writing && !mayOpenForWriting(folderOf(place), info))) {
    discard(descriptor);
    return kAccessDenied;
  }
  if (S_ISREG(info.st_mode)) {
    // Share mode 0 as far as it goes. Only once the file is held may a
    // "create" empty it, so a file in use is never emptied.
    code = holdExclusively(descriptor, mode != OpenMode::read);
    if (code == 0 && mode == OpenMode::createWrite) {
      if (uninterrupted([&] { return ::ftruncate(descriptor, 0); }) != 0) code = codeFromErrno(errno);
    } else if (code == 0 && mode == OpenMode::appendWrite) {
      if (uninterrupted([&] { return ::lseek(descriptor, 0, SEEK_END); }) < 0) code = codeFromErrno(errno);
    }
    if (code != 0) {
      discard(descriptor);
      return code;
    }
  }
  *handle = descriptor;
  return 0;
}

std::uint16_t readFile(Handle handle, void* buffer, std::int32_t capacity, std::int32_t* count) {
  *count = 0;
  if (capacity <= 0) return 0;
  // Once a stop is asked for, nothing more is read: an endless line (a
  // device that never ends one) must not keep the run from its next check.
  if (stopRequested()) return codeFromErrno(EINTR);
  ssize_t got =
      uninterrupted([&] { return ::read(descriptorOf(handle), buffer, static_cast<std::size_t>(capacity)); });
  if (got < 0) return codeFromErrno(errno);
  *count = static_cast<std::int32_t>(got);
  return 0;
}

std::uint16_t writeFile(Handle handle, const void* bytes, std::int32_t count, std::int32_t* written) {
  *written = 0;
  if (count <= 0) return 0;
  ssize_t put =
      uninterrupted([&] { return ::write(descriptorOf(handle), bytes, static_cast<std::size_t>(count)); });
  if (put < 0) return codeFromErrno(errno);
  *written = static_cast<std::int32_t>(put);
  return 0;
}

std::uint16_t seekFile(Handle handle, std::int64_t distance, SeekFrom from, std::int64_t* position) {
  int whence = from == SeekFrom::begin ? SEEK_SET : from == SeekFrom::current ? SEEK_CUR : SEEK_END;
  off_t moved =
      uninterrupted([&] { return ::lseek(descriptorOf(handle), static_cast<off_t>(distance), whence); });
  if (moved < 0) {
    *position = 0;
    return codeFromErrno(errno);
  }
  *position = static_cast<std::int64_t>(moved);
  return 0;
}

std::uint16_t takeBackWrite(Handle handle, std::int32_t count) {
  int descriptor = descriptorOf(handle);
  off_t start = uninterrupted([&] { return ::lseek(descriptor, -static_cast<off_t>(count), SEEK_CUR); });
  if (start < 0 || uninterrupted([&] { return ::ftruncate(descriptor, start); }) != 0) return codeFromErrno(errno);
  return 0;
}

FileType fileType(Handle handle) {
  struct stat info;
  if (uninterrupted([&] { return ::fstat(descriptorOf(handle), &info); }) != 0) return FileType::unknown;
  if (S_ISREG(info.st_mode)) return FileType::disk;
  if (S_ISCHR(info.st_mode)) return FileType::character;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return FileType::pipe;
  return FileType::unknown;
}

void releaseHandle(Handle handle) {
  if (handle == kNoHandle) return;
  ::close(descriptorOf(handle));  // not retried on EINTR: on Linux the descriptor is gone either way
}

void pauseMilliseconds(int milliseconds) {
  // A signal ends the pause early; the caller looks at the stop request.
  timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
  ::nanosleep(&pause, nullptr);
}

bool fileStamp(Handle handle, FileStamp* stamp) {
  struct stat info;
  if (uninterrupted([&] { return ::fstat(descriptorOf(handle), &info); }) != 0) return false;
  stamp->size = static_cast<std::int64_t>(info.st_size);
  stamp->modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  // A list rewritten with its size and time put back still has a new
  // change time: nobody can set that one.
  stamp->changed = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
  return true;
}

Handle standardHandle(StandardStream stream) {
  switch (stream) {
    case StandardStream::input:
      return STDIN_FILENO;
    case StandardStream::output:
      return STDOUT_FILENO;
    case StandardStream::error:
      return STDERR_FILENO;
  }
  return kNoHandle;
}

std::uint16_t listDirectory(const char* directory, void (*visit)(const ListedEntry& entry, void* context),
                            void* context) {
  // The folder is walked like any name, and listed through its handle.
  char name[kPlatformNameCapacity];
  int written = std::snprintf(name, sizeof name, "%s/", directory);
  if (written < 0 || static_cast<std::size_t>(written) >= sizeof name) return kNameTooLong;
  Place place;
  if (std::uint16_t code = walkName(name, place); code != 0) return code;
  DIR* listing = openListingAt(folderOf(place));
  std::uint16_t code = listing == nullptr ? codeFromErrno(errno) : 0;
  releaseWalkedPlace(place);
  if (listing == nullptr) return code;
  while (const dirent* entry = nextEntry(listing)) {
    const char* entryName = entry->d_name;
    if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0) continue;
    int folder = ::dirfd(listing);
    visit(ListedEntry{entryName, &folder}, context);
  }
  ::closedir(listing);
  return 0;
}

// The time is read beside the name, without opening the file: a lock
// another program holds does not hide it.
std::int64_t listedModified(const ListedEntry& entry) {
  int folder = *static_cast<const int*>(entry.platformEntry);
  struct stat info {};
  if (uninterrupted([&] { return ::fstatat(folder, entry.name, &info, 0); }) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

}  // namespace brax::os
