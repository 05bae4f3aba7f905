// Outputs replaced whole: the new list is written beside its final name,
// under a name only this run can hold, and put in place in one step when it
// is complete, so no reader and no crash ever sees half a list. An output
// reached through symbolic links is replaced at what they reach (POSIX
// follows them in platformName, Windows asks the held file where it lies).
// Where a new file cannot be what the old one is (a device, a link the
// platform leaves to the kernel, a mount point, a folder that takes no new
// file or keeps every entry, an owner we cannot give it), the output is
// written in place. The platform's steps are in replacement_platform.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os/os_file.h"

namespace brax::os {

// Opens the replacement of the output at `place` into `file`. On success
// its handle is the new list, file.replacing is set and the file holds the
// place (file.replacement.place) until it is put in place or dropped;
// *inPlace is set instead (nothing held) when the output must be written in
// place. kSharingViolation while another program holds the old list.
std::uint16_t openReplacement(Place& place, File& file, bool* inPlace);

// Opens an output that must be written in place (openReplacement said so)
// into `file`. A list that is a disk file is held as it is, and the new list
// goes into a private file first (beside it where its folder allows one,
// else in the temporary folder), which finishReplacement copies into the
// list once it is whole: file.replacing and copyInPlace are set, and until
// then the list stays as it was, whatever stops the run. A device, a FIFO,
// a list not there yet, and a list for which no private file can be made
// are opened for writing as createWrite does, and written directly.
std::uint16_t openInPlace(Place& place, File& file);

// Puts the file's new list in place of the old list and releases both and
// the place; the error of that step, if it fails. The old list then stays
// as it was, except where a copy into a list written in place failed
// part-way: *cut is set then.
std::uint16_t finishReplacement(File& file, bool* cut);

// Removes the file's new list and releases both: the old list stays as it
// was.
void dropReplacement(File& file);

// The name of a new list beside a list at `path`, in the same folder. The
// long form keeps the list's own name: "NAME.brax-new-" and `unique` in 16
// lower-case hexadecimal digits; the short form, for a name that leaves no
// room for that, is ".brax-new-" and the digits alone. `kept` is how much of
// `path` comes first: all of it for the long form, the folder part up to
// its last separator for the short form. False when it does not fit
// `capacity`.
bool besideName(const char* path, std::size_t kept, std::uint64_t unique, char* out, std::size_t capacity);

// Bytes the long form adds to the list's own name.
constexpr std::size_t kBesideSuffixLength = 26;

// Whether `candidate` is exactly a name besideName gives for a file named
// `fileName`, in either form: anything else that merely looks alike
// ("NAME.brax-newsletter", "NAME.brax-new.keep", fewer or more digits) is
// somebody else's file.
bool isBesideNameOf(const char* candidate, const char* fileName);

}  // namespace brax::os
