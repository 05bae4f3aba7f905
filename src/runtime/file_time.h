// File times, the local clock, and the program's own path. None of these
// raises an error or touches the pending I/O code.
#pragma once

#include "base/bounded_text.h"
#include "runtime/text_file.h"
#include "runtime/time_fields.h"

namespace brax {

// Last-write time of the file behind an open text file; 0 on failure, for a
// handle that is not a disk file, or outside the years 1980 to 2107.
DosFileTime getFileTime(const TextFile& file);

// Sets the last-write time; an invalid value (0 among them) or a handle that
// does not allow it changes nothing, silently.
void setFileTime(const TextFile& file, DosFileTime time);

// What tells whether an open file changed while it was read (all 0 when it
// cannot be had).
os::FileStamp fileStampOf(const TextFile& file);

LocalDate currentDate();
LocalTime currentTime();

// Asked of the platform once at start-up; programPath() returns it after.
void captureProgramPath();
BoundedText programPath();
// False when the platform could not give the whole path (it was longer
// than 255 bytes): nothing is to be looked for beside it.
bool programPathUsable();
// Where BRAX.CFG is looked for when none lies beside a program started by
// its bare name (<sysconfdir>/brax/, ending with a separator); empty when
// it was started by a path, or on a platform without such a folder.
BoundedText systemConfigFolder();

struct SplitPath {
  BoundedText directory;  // ends with the last backslash
  BoundedText name;
  BoundedText extension;  // from the last '.', the '.' included
};
SplitPath splitPath(const BoundedText& path);

// The directory part of a path, ending with its last backslash.
BoundedText directoryOf(const BoundedText& path);

// splitPath with the drive rule ("C:" starts the directory) on or off;
// splitPath uses it as the platform's names do.
SplitPath splitPathWith(const BoundedText& path, bool driveRule);

}  // namespace brax
