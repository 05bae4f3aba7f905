// Outputs replaced whole on POSIX: the new list is written beside its final
// name and renamed over the old one only when it is complete, so no reader
// and no crash ever sees half a list.
#pragma once

#include <cstdint>

namespace brax::os {

// Opens the replacement of the regular file at `path` (resolved) for
// writing: "<path>.brax-new", held exclusively, with the old file's
// permission bits, and its owner and group where we may set them. The old
// file, if any, is held too, so a program that holds it keeps us out
// (kAccessDenied). *inPlace is set instead when the file cannot be replaced
// so: it is no regular file, has several links or is a symbolic link, or
// its folder takes no new file; the caller then writes in place.
std::uint16_t openReplacement(const char* path, int* descriptor, bool* inPlace);

// Whether the descriptor is a replacement not yet put in place.
bool isReplacement(int descriptor);

// Renames the replacement over the old file and releases both; the error of
// the rename, if it fails (the replacement is then removed).
std::uint16_t finishReplacement(int descriptor);

// Removes the replacement and releases both: the old file stays as it was.
void dropReplacement(int descriptor);

// Every replacement not yet put in place is removed.
void dropAllReplacements();

}  // namespace brax::os
