// Whether the run was asked to stop (SIGTERM, SIGINT, SIGHUP, a console
// control event). The start-up frame receives the request
// (startup_posix.cpp, startup_win32.cpp); the file calls beneath it only
// ask, so that a wait or a retry can give way and the run can end.
#pragma once

namespace brax::os {

bool stopRequested();

}  // namespace brax::os
