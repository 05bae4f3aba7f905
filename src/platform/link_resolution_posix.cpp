#include "platform/link_resolution_posix.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/error_numbers.h"
#include "platform/descriptor_posix.h"
#include "platform/errno_codes_posix.h"
#include "platform/proc_files_linux.h"

namespace brax::os {
namespace {

constexpr std::size_t kWalkCapacity = 4096;  // PATH_MAX: what the kernel walks

// The folder of the component that starts at `start` in `walked`: what
// comes before it, without its last separator ("." when nothing does).
void folderBefore(const char* walked, std::size_t start, char* folder) {
  if (start == 0) {
    std::strcpy(folder, ".");
    return;
  }
  std::size_t length = start > 1 ? start - 1 : 1;  // "/" stays the root
  std::memcpy(folder, walked, length);
  folder[length] = '\0';
}

bool isDotName(const char* component, std::size_t length) {
  return (length == 1 && component[0] == '.') || (length == 2 && component[0] == '.' && component[1] == '.');
}

}  // namespace

bool mayFollowLink(const char* folder, const struct stat& link) {
  if (link.st_uid == ::geteuid()) return true;
  struct stat info {};
  if (uninterrupted([&] { return ::stat(folder, &info); }) != 0) return false;
  bool shared = (info.st_mode & S_ISVTX) != 0 && (info.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == info.st_uid;
}

std::uint16_t followLinks(char* path, std::size_t capacity) {
  // `walked` holds the components already walked (no link among them),
  // `rest` from `at` on what is still to walk.
  char walked[kWalkCapacity];
  char rest[kWalkCapacity];
  char named[kWalkCapacity];
  char folder[kWalkCapacity];
  if (std::strlen(path) >= sizeof rest) return kNameTooLong;
  std::strcpy(rest, path);
  std::strcpy(walked, rest[0] == '/' ? "/" : "");
  std::size_t at = 0;
  int links = 0;
  for (;;) {
    while (rest[at] == '/') ++at;
    if (rest[at] == '\0') break;
    std::size_t end = at;
    while (rest[end] != '\0' && rest[end] != '/') ++end;
    std::size_t length = end - at;
    std::size_t start = std::strlen(walked);
    if (start > 0 && walked[start - 1] != '/') walked[start++] = '/';
    if (start + length >= sizeof walked) return kNameTooLong;
    std::memcpy(walked + start, rest + at, length);
    walked[start + length] = '\0';
    bool dots = isDotName(rest + at, length);
    at = end;
    if (dots) continue;

    struct stat link {};
    if (uninterrupted([&] { return ::lstat(walked, &link); }) != 0) {
      // A name that is not there stays as written: the open that follows
      // creates it, or says what is missing.
      if (errno != ENOENT && errno != ENOTDIR) return codeFromErrno(errno);
      if (std::strlen(walked) + std::strlen(rest + at) >= sizeof walked) return kNameTooLong;
      std::strcat(walked, rest + at);
      break;
    }
    if (!S_ISLNK(link.st_mode)) continue;

    folderBefore(walked, start, folder);
    if (++links > kMostLinksFollowed) return codeFromErrno(ELOOP);
    if (!mayFollowLink(folder, link)) return kAccessDenied;
    if (inProcFiles(folder)) {
      if (std::strlen(walked) + std::strlen(rest + at) >= sizeof walked) return kNameTooLong;
      std::strcat(walked, rest + at);
      break;
    }
    ssize_t got = ::readlink(walked, named, sizeof named);
    if (got < 0) return codeFromErrno(errno);
    if (got == 0) return codeFromErrno(ENOENT);
    if (static_cast<std::size_t>(got) >= sizeof named) return kNameTooLong;
    named[got] = '\0';
    // What the link names comes in its place; the walk goes on from its
    // folder, or from the root for an absolute link.
    char joined[kWalkCapacity];
    int size = std::snprintf(joined, sizeof joined, "%s%s", named, rest + at);
    if (size < 0 || static_cast<std::size_t>(size) >= sizeof joined) return kNameTooLong;
    std::strcpy(rest, joined);
    at = 0;
    if (named[0] == '/') {
      std::strcpy(walked, "/");
    } else {
      walked[start] = '\0';
    }
  }
  if (walked[0] == '\0') return 0;  // nothing but "." and separators: kept as given
  if (std::strlen(walked) >= capacity) return kNameTooLong;
  std::strcpy(path, walked);
  return 0;
}

}  // namespace brax::os
