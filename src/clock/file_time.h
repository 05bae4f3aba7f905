// File times and the local clock. None of these raises an error or touches
// the pending I/O code.
#pragma once

#include "files/text_file.h"
#include "clock/time_fields.h"

namespace brax {

// Last-write time of the file behind an open text file; 0 on failure, for a
// handle that is not a disk file, or outside the years 1980 to 2107.
DosFileTime getFileTime(const TextFile& file);

// Sets the last-write time; an invalid value (0 among them) or a handle that
// does not allow it changes nothing, silently.
void setFileTime(const TextFile& file, DosFileTime time);

// The last-write time a directory listing gave (os::ListedEntry), in the
// form getFileTime gives for the same file; 0 when there is none.
DosFileTime listedFileTime(std::int64_t modified);

// What tells whether an open file changed while it was read (all 0 when it
// cannot be had).
os::FileStamp fileStampOf(const TextFile& file);

LocalDate currentDate();
LocalTime currentTime();

}  // namespace brax
