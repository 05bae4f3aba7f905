#include "platform/path_resolution_posix.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/ascii.h"
#include "base/error_numbers.h"
#include "platform/errno_codes_posix.h"
#include "platform/descriptor_posix.h"

namespace brax::os {

namespace {

// An lstat that fails for another reason than the name's (an I/O error)
// tells nothing about whether the name is there.
bool tellsNothing(int error) {
  return error != ENOENT && error != ENOTDIR && error != EACCES && error != ELOOP && error != ENAMETOOLONG;
}

enum class Presence : std::uint8_t { present, absent, unknown };

Presence presence(const char* path) {
  struct stat status;
  if (uninterrupted([&] { return ::lstat(path, &status); }) == 0) return Presence::present;
  return tellsNothing(errno) ? Presence::unknown : Presence::absent;
}

enum class Lookup : std::uint8_t { found, none, unreadable };

// Looks for `component` (length bytes) in `directory` case-blind. The exact
// spelling wins; otherwise the match that sorts first byte by byte. The
// match, which has the same length, goes to `match`. A listing that breaks
// off (an I/O error) is unreadable: what it did not show may be there. A
// folder that is missing, or that may be passed but not listed, has no match.
Lookup findCaseBlind(const char* directory, const char* component, std::size_t length, char* match) {
  DIR* listing = openListing(directory);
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

bool parentDirectoryExists(const char* path) {
  char parent[kResolvedNameCapacity];
  const char* fileName = nullptr;
  splitFolder(path, parent, sizeof parent, &fileName);
  struct stat status;
  return uninterrupted([&] { return ::stat(parent, &status); }) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

void splitFolder(const char* path, char* folder, std::size_t capacity, const char** fileName) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::memcpy(folder, ".", 2);
    *fileName = path;
    return;
  }
  std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
  if (length >= capacity) length = capacity - 1;
  std::memcpy(folder, path, length);
  folder[length] = '\0';
  *fileName = slash + 1;
}

std::uint16_t codeForName(int error, const char* path) {
  if (error == ENOENT && !parentDirectoryExists(path)) return kPathNotFound;
  return codeFromErrno(error);
}

bool resolveName(const char* name, char* resolved, std::size_t capacity) {
  std::string_view given(name);
  std::size_t length = given.size();
  if (length >= capacity) length = capacity - 1;
  for (std::size_t i = 0; i < length; ++i) resolved[i] = given[i] == '\\' ? '/' : given[i];
  resolved[length] = '\0';

  if (length == 3 && equalCaseBlind(resolved, "nul", 3)) {
    std::strncpy(resolved, "/dev/null", capacity - 1);
    resolved[capacity - 1] = '\0';
    return true;
  }

  // The common case costs one lstat: the name exists as written, or fails
  // for a reason of its own (a folder denied, a loop); an I/O error leaves
  // the name unknown.
  struct stat status;
  if (uninterrupted([&] { return ::lstat(resolved, &status); }) == 0) return true;
  if (errno != ENOENT) return !tellsNothing(errno);

  // Components are replaced in place: a case-blind match has the same length.
  char directory[kResolvedNameCapacity];
  char match[kResolvedNameCapacity];
  std::size_t start = 0;
  while (start < length) {
    std::size_t stop = start;
    while (stop < length && resolved[stop] != '/') ++stop;
    std::size_t componentLength = stop - start;
    char* component = resolved + start;
    bool dotName = (componentLength == 1 && component[0] == '.') ||
                   (componentLength == 2 && component[0] == '.' && component[1] == '.');
    if (componentLength != 0 && !dotName) {
      char saved = resolved[stop];
      resolved[stop] = '\0';
      Presence exact = presence(resolved);
      resolved[stop] = saved;
      if (exact == Presence::unknown) return false;
      if (exact == Presence::absent) {
        if (start >= sizeof directory) return true;
        if (start == 0) {
          std::strcpy(directory, ".");
        } else {
          std::memcpy(directory, resolved, start);  // keeps the separator: "/" stays the root
          directory[start] = '\0';
        }
        Lookup lookup = findCaseBlind(directory, component, componentLength, match);
        if (lookup == Lookup::unreadable) return false;
        if (lookup == Lookup::none) return true;  // the rest as written
        std::memcpy(component, match, componentLength);
      }
    }
    start = stop + 1;
  }
  return true;
}

}  // namespace brax::os
