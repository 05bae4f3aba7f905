#include "runtime/path_resolution_posix.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/ascii.h"
#include "runtime/descriptor_posix.h"

namespace brax::os {

namespace {

bool present(const char* path) {
  struct stat status;
  return uninterrupted([&] { return ::lstat(path, &status); }) == 0;
}

// Looks for `component` (length bytes) in `directory` case-blind. The exact
// spelling wins; otherwise the match that sorts first byte by byte. The
// match, which has the same length, goes to `match`.
bool findCaseBlind(const char* directory, const char* component, std::size_t length, char* match) {
  DIR* listing = openListing(directory);
  if (listing == nullptr) return false;
  bool found = false;
  while (const dirent* entry = nextEntry(listing)) {
    const char* entryName = entry->d_name;
    if (std::strlen(entryName) != length || !equalCaseBlind(entryName, component, length)) continue;
    if (std::memcmp(entryName, component, length) == 0) {
      std::memcpy(match, entryName, length);
      found = true;
      break;
    }
    if (!found || std::memcmp(entryName, match, length) < 0) {
      std::memcpy(match, entryName, length);
      found = true;
    }
  }
  ::closedir(listing);
  return found;
}

}  // namespace

void resolveName(const char* name, char* resolved, std::size_t capacity) {
  std::size_t length = std::strlen(name);
  if (length >= capacity) length = capacity - 1;
  for (std::size_t i = 0; i < length; ++i) resolved[i] = name[i] == '\\' ? '/' : name[i];
  resolved[length] = '\0';

  if (length == 3 && equalCaseBlind(resolved, "nul", 3)) {
    std::strncpy(resolved, "/dev/null", capacity - 1);
    resolved[capacity - 1] = '\0';
    return;
  }

  // The common case costs one lstat: the name exists as written, or fails
  // for a reason other than a missing component.
  struct stat status;
  if (uninterrupted([&] { return ::lstat(resolved, &status); }) == 0 || errno != ENOENT) return;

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
      bool exact = present(resolved);
      resolved[stop] = saved;
      if (!exact) {
        if (start >= sizeof directory) return;
        if (start == 0) {
          std::strcpy(directory, ".");
        } else {
          std::memcpy(directory, resolved, start);  // keeps the separator: "/" stays the root
          directory[start] = '\0';
        }
        if (!findCaseBlind(directory, component, componentLength, match)) return;  // rest as written
        std::memcpy(component, match, componentLength);
      }
    }
    start = stop + 1;
  }
}

}  // namespace brax::os
