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

// True when the program was started by a path (argv[0] holds a '/' and names
// the running executable); `path` is then that path made absolute, a link
// kept a link.
bool startedByItsPath(LongPath* path);

// The running program's path: the path it was started by, otherwise the
// executable file (/proc/self/exe). False when neither can be read.
bool startedProgramPath(LongPath* path);

// The folder of the system-wide BRAX.CFG: `configured` as it is when it
// begins with '/', else taken relative to the folder of `executable` (a
// path), so an installed tree moved elsewhere keeps its own. False when
// the result does not fit.
bool systemConfigPath(std::string_view configured, std::string_view executable, LongPath* folder);

// What only Linux answers (program_path_linux.cpp); another Unix supplies
// its own.

// argv[0] as the program was started, into `name` (NUL-terminated); false
// when it cannot be read or is longer than any path.
bool readStartedName(LongPath* name);

// A name of the running executable file, which stat and readlink follow to
// it.
extern const char kRunningExecutable[];

}  // namespace brax
