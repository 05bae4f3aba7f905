// Turns the program's file names (written for a case-blind file system with
// '\' as separator) into names that POSIX finds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brax::os {

// Room for a resolved name: a case-blind match has the length of what it
// replaces, so a resolved name is never longer than the name given.
constexpr std::size_t kResolvedNameCapacity = 512;

// Writes the name to open into `resolved`. '\' becomes '/', and "NUL" in
// any letter case becomes /dev/null. A name that exists as written is kept.
// Otherwise each component is matched case-blind (ASCII) against its
// directory: an exact match wins, else the first match in byte order.
// Resolution stops at the first component that matches nothing and keeps the
// rest as written: creating a file then makes the last component as written
// (an existing file matching it case-blind is the one created anew), and an
// open of a missing name fails with the right error (file or directory).
// False when a folder's listing broke off: whether the file exists is not
// known, so it must be neither taken as missing nor created.
bool resolveName(const char* name, char* resolved, std::size_t capacity);

// The folder part of a resolved `path` ("." for a bare name) into `folder`,
// and where the file's own name starts.
void splitFolder(const char* path, char* folder, std::size_t capacity, const char** fileName);

// The error number of a call on `path` that failed with `error`: as
// codeFromErrno, but a missing name whose folder is missing too is
// kPathNotFound.
std::uint16_t codeForName(int error, const char* path);

}  // namespace brax::os
