// What the file time module asks of the platform (file_time_posix.cpp,
// file_time_win32.cpp): the OS's own answers, no policy.
#pragma once

#include "base/bounded_text.h"
#include "runtime/os_file.h"
#include "runtime/time_fields.h"

namespace brax::os {

// The last-write time of a disk file in the DOS form of the local time;
// 0 for any other handle, on failure, or outside 1980 to 2107.
DosFileTime fileDosTime(Handle handle);

// Sets it on a disk file; any other handle and an invalid value change
// nothing.
void setFileDosTime(Handle handle, DosFileTime time);

// One reading of the local clock.
void readLocalClock(LocalDate* date, LocalTime* time);

// The running program's full path into `path`; empty when unknown. False
// when it is longer than 255 bytes: `path` then holds a cut path, which must
// not be used.
bool executablePath(BoundedText* path);

// The folder of the system-wide BRAX.CFG, ending with a separator, for a
// program started by a bare name (found on PATH): such a start names no
// folder of its own. False when the program was started by a path, or where
// the platform keeps no such folder (Windows reads beside the executable
// only).
bool systemConfigFolder(BoundedText* folder);

// Whether names start with a drive ("C:").
bool pathsHaveDrives();

}  // namespace brax::os
