// Where the end-to-end tests find the programs they run, and brax run while
// another program holds a file.
#pragma once

#include <string>

namespace e2e {

// A test tool built beside the tests (tests/tools/NAME.cpp), and brax itself.
std::string toolPath(const std::string& name);
std::string braxPath();

// A program of the tree under test, by its path in that tree ("brax",
// "tests/fault_probe"): this build's, or, with BRAX_E2E_TARGET_TREE naming
// another tree (a cross-build run under qemu-user, scripts/test-cross.sh),
// that tree's. The other tools and the preloaded libraries stay this
// build's.
std::string targetProgram(const std::string& pathInTree);

// What a holder runs once it holds its file: it says so (a file `held`),
// then waits until brax is done (a file `done`), two minutes at most.
constexpr char kHoldUntilDone[] =
    "echo > held; i=0; while [ ! -e done ] && [ $i -lt 12000 ]; do sleep 0.01; i=$((i+1)); done";

// Shell text that runs ./brax (after `braxPrefix`: variables, LD_PRELOAD)
// while `holder` runs in the background, from the moment the holder holds
// (30 seconds at most) until brax has ended; its exit status is brax's.
std::string braxWhileHeld(const std::string& holder, const std::string& braxPrefix = "");

// The fault injector preloaded, stopping the run with `signal` right after
// the chosen call (BRAX_STOP, tests/inject/fault_inject_posix.cpp), and
// writing `mark` when it gets there: shell text to put before ./brax.
std::string stoppingAt(const std::string& point, const std::string& signal, const std::string& mark);

// A holder that keeps `file` locked with flock(1).
std::string lockedUntilDone(const std::string& file);

}  // namespace e2e
