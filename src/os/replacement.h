// Outputs replaced whole: the new list is written beside its final name,
// under a name only this run can hold, and put in place in one step when it
// is complete, so no reader and no crash ever sees half a list. Where a new
// file cannot be what the old one is (a device, a link, a mount point, a
// folder that takes no new file, an owner we cannot give it), the output is
// written in place. The platform's steps are in replacement_platform.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os/os_file.h"

namespace brax::os {

// Opens the replacement of the output at `path` (platform form). On success
// *handle is the new list; *inPlace is set instead (nothing held) when the
// output must be written in place. kSharingViolation while another program
// holds the old list.
std::uint16_t openReplacement(const char* path, Handle* handle, bool* inPlace);

// Whether the handle is a replacement not yet put in place.
bool isReplacement(Handle handle);

// Puts the replacement in place of the old list and releases both; the
// error of that step, if it fails (the old list then stays as it was).
std::uint16_t finishReplacement(Handle handle);

// Removes the replacement and releases both: the old list stays as it was.
void dropReplacement(Handle handle);

// Every replacement not yet put in place is removed: the run ends early.
void dropAllReplacements();

// The name of a new list beside `path`: the file's name, ".brax-new-" and
// `unique` in hexadecimal digits. False when it does not fit `capacity`.
// Leftovers are recognised by the part before the digits (isBesideNameOf).
bool besideName(const char* path, std::uint64_t unique, char* out, std::size_t capacity);

// Whether `candidate` names a new list beside a file named `fileName`,
// whatever follows ".brax-new" (the fixed name older versions used too).
bool isBesideNameOf(const char* candidate, const char* fileName);

}  // namespace brax::os
