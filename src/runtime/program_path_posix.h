// The program's path on Linux: the path it was started by, as the user named
// it. A symbolic link to one installed brax in each system's folder then
// reads that folder's BRAX.CFG; only a start by bare name (found on PATH)
// falls back to the executable file itself.
#pragma once

#include <cstddef>
#include <string_view>

namespace brax {

// A path as long as Linux takes one (PATH_MAX, its closing NUL included).
struct LongPath {
  static constexpr std::size_t kCapacity = 4096;
  char bytes[kCapacity] = {};
  std::size_t length = 0;  // bytes[length] is a NUL
  std::string_view view() const { return std::string_view(bytes, length); }
};

// `name` made absolute against `workingDir` unless it begins with '/', with
// empty and "." segments dropped. ".." stays: the folder before it may be a
// link, and only the kernel knows where that leads. False when the result
// does not fit.
bool absolutePath(std::string_view name, std::string_view workingDir, LongPath* path);

// The target of a symbolic link, whole; false when it cannot be read or does
// not fit.
bool linkTarget(const char* link, LongPath* target);

// The running program's path: its argv[0] made absolute when that holds a
// '/' and names the running executable (a link stays a link), otherwise the
// executable file (/proc/self/exe). False when neither can be read.
bool startedProgramPath(LongPath* path);

}  // namespace brax
