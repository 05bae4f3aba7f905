// The file seam on POSIX. Windows semantics the text files rely on are
// rebuilt here: exclusive opens (flock), "create" that never empties a file
// someone else holds, directories refused, case-blind names, and the
// Windows error numbers.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/error_numbers.h"
#include "runtime/os_file.h"
#include "runtime/path_resolution_posix.h"

namespace brax::os {
namespace {

int descriptorOf(Handle handle) { return static_cast<int>(handle); }

bool parentDirectoryExists(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return true;  // the working directory
  char parent[kResolvedNameCapacity];
  std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
  if (length >= sizeof parent) return false;
  std::memcpy(parent, path, length);
  parent[length] = '\0';
  struct stat status;
  return ::stat(parent, &status) == 0 && S_ISDIR(status.st_mode);
}

// The one place where errno becomes the code the text files store. `path`,
// when given, tells a missing file (2) from a missing directory (3).
std::uint16_t codeFromErrno(int error, const char* path = nullptr) {
  switch (error) {
    case ENOENT:
      return (path != nullptr && !parentDirectoryExists(path)) ? kPathNotFound : kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EWOULDBLOCK:  // a lock held by another open: a sharing violation
      return kAccessDenied;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EROFS:
      return kWriteProtected;
    case ENOSPC:
      return kDiskFull;
    case ENAMETOOLONG:
      return kNameTooLong;
    default:
      return kDeviceFailure;
  }
}

// Closes a descriptor this seam opened and that is not handed out.
void discard(int descriptor) { ::close(descriptor); }

}  // namespace

std::uint16_t openFile(const char* name, OpenMode mode, Handle* handle) {
  *handle = kNoHandle;
  char path[kResolvedNameCapacity];
  resolveName(name, path, sizeof path);

  // O_NONBLOCK only for the open itself: a FIFO without a partner must not
  // hang the run. It is cleared at once below.
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case OpenMode::read:
      flags |= O_RDONLY;
      break;
    case OpenMode::createWrite:
      flags |= O_WRONLY | O_CREAT;
      break;  // no O_TRUNC: see below
    case OpenMode::appendWrite:
      flags |= O_WRONLY;
      break;
  }
  int descriptor;
  do {
    descriptor = ::open(path, flags, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return codeFromErrno(errno, path);

  // A process started with a standard stream closed gets that number back
  // here; closeFile never releases 0 to 2, so the file (and its lock) would
  // stay held for good. Such a descriptor moves up.
  if (descriptor <= STDERR_FILENO) {
    int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    int failure = errno;
    discard(descriptor);
    if (moved < 0) return codeFromErrno(failure);
    descriptor = moved;
  }

  int status = ::fcntl(descriptor, F_GETFL);
  if (status != -1) ::fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK);

  struct stat info;
  if (::fstat(descriptor, &info) != 0) {
    std::uint16_t code = codeFromErrno(errno);
    discard(descriptor);
    return code;
  }
  if (S_ISDIR(info.st_mode)) {
    discard(descriptor);
    return kAccessDenied;
  }
  if (S_ISREG(info.st_mode)) {
    // Share mode 0: the lock conflicts with every other open file
    // description, also of this process. Only after it is held may a
    // "create" empty the file, so a file in use is never emptied.
    int locked;
    do {
      locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    int failure = 0;
    if (locked != 0) {
      failure = errno;
    } else if (mode == OpenMode::createWrite) {
      int emptied;
      do {
        emptied = ::ftruncate(descriptor, 0);
      } while (emptied != 0 && errno == EINTR);
      if (emptied != 0) failure = errno;
    } else if (mode == OpenMode::appendWrite) {
      if (::lseek(descriptor, 0, SEEK_END) < 0) failure = errno;
    }
    if (failure != 0) {
      discard(descriptor);
      return codeFromErrno(failure);
    }
  }
  *handle = descriptor;
  return 0;
}

std::uint16_t readFile(Handle handle, void* buffer, std::int32_t capacity, std::int32_t* count) {
  *count = 0;
  if (capacity <= 0) return 0;
  ssize_t got;
  do {
    got = ::read(descriptorOf(handle), buffer, static_cast<std::size_t>(capacity));
  } while (got < 0 && errno == EINTR);
  if (got < 0) return codeFromErrno(errno);
  *count = static_cast<std::int32_t>(got);
  return 0;
}

std::uint16_t writeFile(Handle handle, const void* bytes, std::int32_t count, std::int32_t* written) {
  *written = 0;
  if (count <= 0) return 0;
  ssize_t put;
  do {
    put = ::write(descriptorOf(handle), bytes, static_cast<std::size_t>(count));
  } while (put < 0 && errno == EINTR);
  if (put < 0) return codeFromErrno(errno);
  *written = static_cast<std::int32_t>(put);
  return 0;
}

std::uint16_t seekFile(Handle handle, std::int64_t distance, SeekFrom from, std::int64_t* position) {
  int whence = from == SeekFrom::begin ? SEEK_SET : from == SeekFrom::current ? SEEK_CUR : SEEK_END;
  off_t moved = ::lseek(descriptorOf(handle), static_cast<off_t>(distance), whence);
  if (moved < 0) {
    *position = 0;
    return codeFromErrno(errno);
  }
  *position = static_cast<std::int64_t>(moved);
  return 0;
}

FileType fileType(Handle handle) {
  struct stat info;
  if (::fstat(descriptorOf(handle), &info) != 0) return FileType::unknown;
  if (S_ISREG(info.st_mode)) return FileType::disk;
  if (S_ISCHR(info.st_mode)) return FileType::character;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return FileType::pipe;
  return FileType::unknown;
}

void closeFile(Handle handle) {
  int descriptor = descriptorOf(handle);
  if (descriptor <= STDERR_FILENO) return;  // the standard streams stay open
  ::close(descriptor);  // not retried on EINTR: on Linux the descriptor is gone either way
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

std::uint16_t listDirectory(const char* directory, void (*visit)(const char* name, void* context),
                            void* context) {
  char path[kResolvedNameCapacity];
  resolveName(directory, path, sizeof path);
  DIR* listing = ::opendir(path);
  if (listing == nullptr) return codeFromErrno(errno, path);
  while (const dirent* entry = ::readdir(listing)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    visit(name, context);
  }
  ::closedir(listing);
  return 0;
}

}  // namespace brax::os
