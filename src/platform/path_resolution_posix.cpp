#include "platform/path_resolution_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/ascii.h"
#include "base/error_numbers.h"
#include "platform/descriptor_posix.h"
#include "platform/errno_codes_posix.h"
#include "platform/proc_files_linux.h"
#include "platform/shared_folder_posix.h"

namespace brax::os {
namespace {

constexpr std::size_t kWalkCapacity = 4096;  // PATH_MAX: what the kernel walks
constexpr std::size_t kLongestComponent = 255;
constexpr int kStepFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

// What a walk holds on its way: the folder reached, and what is still to
// walk from it.
struct Walk {
  int folder = -1;
  char rest[kWalkCapacity];
  int linksLeft = kMostLinksFollowed;
};

bool isDotName(const char* component, std::size_t length) {
  return (length == 1 && component[0] == '.') || (length == 2 && component[0] == '.' && component[1] == '.');
}

enum class Lookup : std::uint8_t { found, none, unreadable };

// Looks for `component` (length bytes) in the held folder case-blind. The
// exact spelling wins; otherwise the match that sorts first byte by byte.
// The match, which has the same length, goes to `match`. A listing that
// breaks off (an I/O error) is unreadable: what it did not show may be
// there. A folder that may be passed but not listed has no match.
Lookup findCaseBlind(int folder, const char* component, std::size_t length, char* match) {
  if (length > kLongestComponent) return Lookup::none;
  DIR* listing = openListingAt(folder);
  if (listing == nullptr)
    return errno == ENOENT || errno == ENOTDIR || errno == EACCES ? Lookup::none : Lookup::unreadable;
  bool found = false;
  bool exact = false;
  const dirent* entry = nullptr;
  while (!exact && (entry = nextEntry(listing)) != nullptr) {
    const char* entryName = entry->d_name;
    if (std::strlen(entryName) != length || !equalCaseBlind(entryName, component, length)) continue;
    exact = std::memcmp(entryName, component, length) == 0;
    if (exact || !found || std::memcmp(entryName, match, length) < 0) {
      std::memcpy(match, entryName, length);
      found = true;
    }
  }
  bool broken = !exact && errno != 0;
  ::closedir(listing);
  if (broken) return Lookup::unreadable;
  return found ? Lookup::found : Lookup::none;
}

// Opens the component (NUL-ended, `length` bytes) in `folder` without
// following it: the exact spelling, else its case-blind match, which then
// takes its place in the text. -1 with errno set (ENOENT: no such name);
// *unreadable when a listing broke off.
int openComponent(int folder, char* component, std::size_t length, bool* unreadable) {
  *unreadable = false;
  int opened = openDescriptorAt(folder, component, kStepFlags, 0);
  if (opened >= 0 || errno != ENOENT || isDotName(component, length)) return opened;
  char match[kLongestComponent + 1];
  Lookup lookup = findCaseBlind(folder, component, length, match);
  if (lookup != Lookup::found) {
    *unreadable = lookup == Lookup::unreadable;
    errno = ENOENT;
    return -1;
  }
  std::memcpy(component, match, length);
  return openDescriptorAt(folder, component, kStepFlags, 0);
}

std::uint16_t setPlace(Place& place, Walk& walk, const char* name) {
  if (std::strlen(name) >= sizeof place.name) return kNameTooLong;
  std::strcpy(place.name, name);
  place.folder = walk.folder;
  walk.folder = -1;
  return 0;
}

// The link `link` (its handle, `info`) lies in the walk's folder, and
// `after` is what comes after it: what it names takes its place, and the
// walk goes on from its folder, or from the root for an absolute link.
std::uint16_t followLink(Walk& walk, int link, const struct stat& info, const char* after) {
  if (--walk.linksLeft < 0) return codeFromErrno(ELOOP);
  if (!mayFollowLink(walk.folder, info)) return kAccessDenied;
  char named[kWalkCapacity];
  ssize_t got = uninterrupted([&] { return ::readlinkat(link, "", named, sizeof named); });
  if (got < 0) return codeFromErrno(errno);
  if (got == 0) return codeFromErrno(ENOENT);
  if (static_cast<std::size_t>(got) + std::strlen(after) >= sizeof named) return kNameTooLong;
  named[got] = '\0';
  std::strcat(named, after);
  if (named[0] == '/') {
    int root = openDescriptorAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    if (root < 0) return codeFromErrno(errno);
    ::close(walk.folder);
    walk.folder = root;
  }
  std::strcpy(walk.rest, named);
  return 0;
}

// One component after the other, from the walk's folder.
std::uint16_t walkOn(Walk& walk, Place& place) {
  std::size_t at = 0;
  for (;;) {
    char* rest = walk.rest;
    while (rest[at] == '/') ++at;
    // Nothing left: the name ended in '/' (or named a folder alone).
    if (rest[at] == '\0') return setPlace(place, walk, ".");
    std::size_t end = at;
    while (rest[end] != '\0' && rest[end] != '/') ++end;
    bool last = rest[end] == '\0';
    char separator = rest[end];
    rest[end] = '\0';
    char* component = rest + at;
    bool unreadable = false;
    int opened = openComponent(walk.folder, component, end - at, &unreadable);
    if (opened < 0) {
      if (unreadable) return kDeviceFailure;
      if (errno != ENOENT) return codeFromErrno(errno);
      if (!last) return kPathNotFound;
      return setPlace(place, walk, component);
    }
    struct stat info {};
    if (uninterrupted([&] { return ::fstat(opened, &info); }) != 0) {
      std::uint16_t code = codeFromErrno(errno);
      ::close(opened);
      return code;
    }
    rest[end] = separator;
    if (S_ISLNK(info.st_mode)) {
      if (inProcFiles(walk.folder)) {
        ::close(opened);
        place.kernelFollows = true;
        return setPlace(place, walk, component);
      }
      std::uint16_t code = followLink(walk, opened, info, rest + end);
      ::close(opened);
      if (code != 0) return code;
      at = 0;
      continue;
    }
    if (last) {
      ::close(opened);
      rest[end] = '\0';
      return setPlace(place, walk, component);
    }
    if (!S_ISDIR(info.st_mode)) {
      ::close(opened);
      return codeFromErrno(ENOTDIR);
    }
    ::close(walk.folder);
    walk.folder = opened;
    at = end;
  }
}

std::uint16_t walkFrom(Walk& walk, Place& place) {
  place.kernelFollows = false;
  std::uint16_t code = walkOn(walk, place);
  if (walk.folder >= 0) ::close(walk.folder);
  return code;
}

}  // namespace

std::uint16_t walkName(const char* name, Place& place) {
  place.folder = -1;
  place.name[0] = '\0';
  Walk walk;
  std::size_t length = std::strlen(name);
  if (length >= sizeof walk.rest) return kNameTooLong;
  for (std::size_t i = 0; i < length; ++i) walk.rest[i] = name[i] == '\\' ? '/' : name[i];
  walk.rest[length] = '\0';
  if (length == 3 && equalCaseBlind(walk.rest, "nul", 3)) std::strcpy(walk.rest, "/dev/null");
  walk.linksLeft = kMostLinksFollowed;
  walk.folder = openDescriptorAt(AT_FDCWD, walk.rest[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  if (walk.folder < 0) return codeFromErrno(errno);
  return walkFrom(walk, place);
}

std::uint16_t walkOnFromLink(Place& place) {
  Walk walk;
  walk.folder = static_cast<int>(place.folder);
  place.folder = -1;
  std::strcpy(walk.rest, place.name);
  walk.linksLeft = kMostLinksFollowed;
  return walkFrom(walk, place);
}

void releaseWalkedPlace(Place& place) {
  if (place.folder >= 0) ::close(static_cast<int>(place.folder));
  place.folder = -1;
  place.kernelFollows = false;
}

}  // namespace brax::os
