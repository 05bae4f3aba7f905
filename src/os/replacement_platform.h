// The platform's steps of replacing an output whole (replacement.cpp holds
// the policy): holding the old list, creating the new one beside it under a
// name nobody else can hold, giving it the old list's looks, and putting it
// in place. replacement_posix.cpp and replacement_win32.cpp implement them.
// Files are named by their place (platformName).
#pragma once

#include <cstddef>
#include <cstdint>

#include "os/os_file.h"

namespace brax::os {

// Whether an output can be replaced by a new file or must be written in
// place because a new file could not be what the old one is.
enum class ReplaceWay : std::uint8_t { beside, inPlace };

// Opens and holds the old list at `place` for writing, as openOnce would
// (kSharingViolation while another program holds it or, where the platform
// can tell, has it open for writing). With no old list,
// *old is kNoHandle. *way is inPlace (and nothing is held) when the old
// file cannot be replaced by a new one without changing what it is: no
// regular file, several links, a mount point, a file that is still a link
// once the links on the way were followed. Where a link took the list's
// name since the walk, the place becomes what it reaches.
std::uint16_t holdOldList(Place& place, Handle* old, ReplaceWay* way);

// Creates the new list beside the old list's `place` (where the platform asks the held old
// list where it lies, beside that place), exclusively, under a name that
// did not exist before (`newPath`, within `capacity`), and holds it:
// nothing that existed before is ever opened. Leftovers of killed runs
// beside it are removed first where they surely are such (ours, unheld, a
// regular file with one link). *refused is set (and 0 returned) when the
// folder takes no new file, keeps every entry it has (append-only,
// immutable), or the old list's place cannot be had; the caller then
// writes in place.
std::uint16_t createBeside(const Place& place, Handle old, char* newPath, std::size_t capacity,
                           Handle* created, bool* refused);

// How one try at creating a new list under a name went.
enum class NewFile : std::uint8_t {
  created,      // made and opened, *created set
  nameTaken,    // the name exists: another name is tried
  nameTooLong,  // the folder's file system takes no name this long
  refused,      // the folder takes no new file: the list is written in place
  failed,       // another error, in *code
};

// Creates `newPath` exclusively, a file that did not exist before, and
// opens it for writing; nothing that existed before is ever opened. Where
// the platform holds folders (POSIX), `newPath` lies in `folder`. The
// platform tells a folder that refuses new files from other errors.
NewFile createNewFile(Handle folder, const char* newPath, Handle* created, std::uint16_t* code);

// The process's number and the time, mixed: differs between runs and
// between calls, so two runs' new lists never try the same names.
std::uint64_t processAndTime();

// (replacement.cpp) Creates the new list beside the list at `path` (in
// `folder`, where the platform holds one) under a
// name besideName gives, trying other numbers while the name is taken:
// the long form keeps `longKept` bytes of `path`, the short form
// `shortKept`; `shortForm` starts with the short one, and a name the file
// system finds too long turns to it. 0 with *created set; *refused set
// (and 0 returned) when the folder takes no new file or the name does not
// fit `capacity`; kAccessDenied when every name tried is taken.
std::uint16_t createUnderNewName(Handle folder, const char* path, std::size_t longKept, std::size_t shortKept,
                                 bool shortForm, char* newPath, std::size_t capacity, Handle* created,
                                 bool* refused);

// Gives the new list what the old one carried: extended attributes and
// access lists, and where the platform must wait for putInPlace to give
// the owner (so a killed run's leftover stays its own), whether it can;
// with no old list (kNoHandle) what a newly created file gets. False when
// that cannot be done: the caller then drops the new list and writes in
// place.
bool takeOverLooks(Handle old, Handle created);

// Puts the new list in place of the old one in one step: its bytes reach
// the disk, it takes the old list's owner and bits where takeOverLooks left
// them, it takes the final name, and the folder's entry reaches the disk. Both handles are released. On
// failure the new list is removed, the old one stays as it was, and the error is returned. Where the platform
// can tell, a name that no longer leads to the old list it holds (or, with no old list, leads to a file now)
// is not replaced: another program saved a list there meanwhile.
std::uint16_t putInPlace(Handle created, const char* newPath, Handle old, const Place& place);

// Removes the new list and releases both handles (old may be kNoHandle).
void removeBeside(Handle created, const char* newPath, Handle old, const Place& place);

// A private file for the new list of a list written in place at `place`,
// open for writing and readable by nothing else, that leaves no name
// behind whatever ends the run: beside the list where its folder allows
// one, else in the temporary folder. kNoHandle where none can be made (the
// list is then written directly, as ever); a platform without it gives
// none.
Handle createPrivateFile(const Place& place);

// Copies the whole private file `copy` into the list `list` from its
// first byte, in large blocks, cuts the list to that length and gives it
// the private file's last-write time. Room for it is asked for first: where
// there is none (a full disk, a file size limit, a quota) the list is left
// as it was and that error returned. A failure once the list was written
// to sets *cut. Releases neither handle.
std::uint16_t copyIntoPlace(Handle copy, Handle list, bool* cut);

}  // namespace brax::os
