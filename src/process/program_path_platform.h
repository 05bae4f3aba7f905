// What the program path asks of the platform (program_path_posix.cpp,
// program_path_win32.cpp): the OS's own answers, no policy.
#pragma once

#include "base/bounded_text.h"

namespace brax::os {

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

// The byte that separates folders in the OS's own spelling of a path.
char folderSeparator();

}  // namespace brax::os
