// What the file time module asks of the platform (file_time_posix.cpp,
// file_time_win32.cpp). One rule both keep: a file time is turned into
// local time with the zone offset in force now, whatever the time's season
// (Windows' own conversion does so, and the POSIX side the same), so a time
// that was set reads back unchanged across daylight saving.
#pragma once

#include "os/os_file.h"
#include "clock/time_fields.h"

namespace brax::os {

// The last-write time of a disk file in the DOS form of the local time;
// 0 for any other handle, on failure, or outside 1980 to 2107.
DosFileTime fileDosTime(Handle handle);

// The same for a last-write time in the units of FileStamp::modified, as a
// directory listing gives it; 0 for 0 and outside 1980 to 2107.
DosFileTime dosTimeOfModified(std::int64_t modified);

// Sets it on a disk file; any other handle and an invalid value change
// nothing.
void setFileDosTime(Handle handle, DosFileTime time);

// One reading of the local clock.
void readLocalClock(LocalDate* date, LocalTime* time);

}  // namespace brax::os
