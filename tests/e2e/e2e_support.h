// Where the end-to-end tests find the programs they run, and brax run while
// another program holds a file.
#pragma once

#include <string>

namespace e2e {

// A test tool built beside the tests (tests/tools/NAME.cpp), and brax itself.
std::string toolPath(const std::string& name);
std::string braxPath();

// What a holder runs once it holds its file: it says so (a file `held`),
// then waits until brax is done (a file `done`).
constexpr char kHoldUntilDone[] = "echo > held; while [ ! -e done ]; do sleep 0.01; done";

// Shell text that runs ./brax while `holder` runs in the background, from
// the moment the holder holds until brax has ended; its exit status is
// brax's.
std::string braxWhileHeld(const std::string& holder);

// A holder that keeps `file` locked with flock(1).
std::string lockedUntilDone(const std::string& file);

}  // namespace e2e
