// A list written in place goes through a private file on Linux: the new
// list is converted into a file that has no name (O_TMPFILE), so nothing
// is left of it whatever ends the run, and only the finished conversion is
// copied into the list, in large blocks. Until that copy the list stays as
// it was. Where the file system makes no unnamed files, a file of a name
// nobody else can have is made in the temporary folder and loses its name
// at once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/error_numbers.h"
#include "os/replacement_platform.h"
#include "platform/descriptor_posix.h"
#include "platform/errno_codes_posix.h"

namespace brax::os {
namespace {

int descriptorOf(Handle handle) { return static_cast<int>(handle); }

// Read and written by this run alone: the list's bytes are nobody else's
// to see before the list has them.
constexpr mode_t kPrivateBits = 0600;

// How many names a named private file tries.
constexpr int kMostNameTries = 16;

// In the folder held by `folder` (the list's, as its walk found it), or in
// the temporary folder by its name.
int unnamedFileIn(int folder, const char* name) {
  return openDescriptorAt(folder, name, O_TMPFILE | O_RDWR | O_CLOEXEC, kPrivateBits);
}

// The temporary folder: TMPDIR when it names a folder from the root, else
// /tmp.
const char* temporaryFolder() {
  const char* named = std::getenv("TMPDIR");
  return named != nullptr && named[0] == '/' ? named : "/tmp";
}

// A name made with O_EXCL, never one that was there, taken away again at
// once.
int namedFileIn(const char* folder) {
  char path[kPlatformNameCapacity];
  for (int attempt = 0; attempt < kMostNameTries; ++attempt) {
    unsigned long long unique = processAndTime() * 0x9E3779B97F4A7C15ULL + static_cast<unsigned>(attempt);
    if (std::snprintf(path, sizeof path, "%s/.brax-private-%016llx", folder, unique) >=
        static_cast<int>(sizeof path))
      return -1;
    int descriptor =
        openDescriptorAt(AT_FDCWD, path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateBits);
    if (descriptor >= 0) {
      if (uninterrupted([&] { return ::unlink(path); }) == 0) return descriptor;
      ::close(descriptor);  // a name that stays would be a copy nobody removes
      return -1;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Room in the list for `size` bytes, asked for before a byte of it is
// changed. Only a refusal for want of room counts: a file system that
// cannot say is written all the same.
int reserveRoom(int list, off_t size) {
  if (size <= 0) return 0;
  if (uninterrupted([&] { return ::fallocate(list, FALLOC_FL_KEEP_SIZE, 0, size); }) == 0) return 0;
  return errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? errno : 0;
}

// Writes all `count` bytes at the list's position; false when it took
// fewer.
bool writeAll(int list, const unsigned char* bytes, ssize_t count, bool* written) {
  while (count > 0) {
    ssize_t put = uninterrupted([&] { return ::write(list, bytes, static_cast<std::size_t>(count)); });
    if (put <= 0) return false;
    *written = true;
    bytes += put;
    count -= put;
  }
  return true;
}

}  // namespace

Handle createPrivateFile(const Place& place) {
  int descriptor = unnamedFileIn(static_cast<int>(place.folder), ".");
  if (descriptor < 0) descriptor = unnamedFileIn(AT_FDCWD, temporaryFolder());
  if (descriptor < 0) descriptor = namedFileIn(temporaryFolder());
  return descriptor < 0 ? kNoHandle : descriptor;
}

std::uint16_t copyIntoPlace(Handle copy, Handle list, bool* cut) {
  *cut = false;
  int from = descriptorOf(copy);
  int to = descriptorOf(list);
  struct stat made {};
  if (uninterrupted([&] { return ::fstat(from, &made); }) != 0) return codeFromErrno(errno);
  if (int error = reserveRoom(to, made.st_size); error != 0) return codeFromErrno(error);
  if (uninterrupted([&] { return ::lseek(from, 0, SEEK_SET); }) < 0 ||
      uninterrupted([&] { return ::lseek(to, 0, SEEK_SET); }) < 0) {
    return codeFromErrno(errno);
  }
  // The list's own large block: the copy is the only file this step
  // touches.
  static unsigned char block[64 * 1024];
  bool written = false;
  for (;;) {
    ssize_t got = uninterrupted([&] { return ::read(from, block, sizeof block); });
    if (got < 0) {
      *cut = written;
      return codeFromErrno(errno);
    }
    if (got == 0) break;
    if (!writeAll(to, block, got, &written)) {
      *cut = written;
      return kShortWrite;  // as every failed write to a list written in place
    }
  }
  if (uninterrupted([&] { return ::ftruncate(to, made.st_size); }) != 0) {
    *cut = true;
    return codeFromErrno(errno);
  }
  // The time the run gave the new list; a list whose time cannot be set
  // (another user's) is converted again next time, as ever.
  struct timespec times[2]{};
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = made.st_mtim;
  uninterrupted([&] { return ::futimens(to, times); });
  return 0;
}

}  // namespace brax::os
