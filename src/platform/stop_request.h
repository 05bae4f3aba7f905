// Whether the run was asked to stop (SIGTERM, SIGINT, SIGHUP, a console
// control event). The start-up frame receives the request
// (startup_posix.cpp, startup_win32.cpp); the file calls beneath it only
// ask, so that a wait or a retry can give way and the run can end.
#pragma once

namespace brax::os {

bool stopRequested();

// While stops are held, a stop request waits: stopRequested (and the
// start-up frame's own check) answer as if none had come, until they are
// released. For a list written in place, which a stop would leave cut.
void holdStops(bool held);

}  // namespace brax::os
