// What the start-up frame asks of the platform to decide where a fatal
// report goes besides standard output (report_streams_posix.cpp,
// report_streams_win32.cpp).
#pragma once

#include "os/os_file.h"

namespace brax::os {

// Whether unattended runs on this platform watch standard error: cron mails
// it and systemd logs it even when standard output is thrown away. Windows
// consoles and the Task Scheduler give it no such part.
bool errorStreamIsWatched();

// Whether the handle is a terminal (a console), not merely a character
// device such as the null device.
bool isTerminal(Handle handle);

// Whether two handles lead to the same file, pipe or device; true when it
// cannot be told, so nothing is written twice to one place.
bool sameFile(Handle first, Handle second);

}  // namespace brax::os
