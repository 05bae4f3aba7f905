/*
 * Builds paths and shell text for the tests and runs nothing itself; the holder and brax signal
 * each other through the files `held` and `done` in the shell's current folder.
 */
#include "e2e_support.h"

#include <cstdlib>

#include "support/process_runner.h"

namespace e2e {

std::string toolPath(const std::string& name) { return std::string(BRAX_TOOLS_DIR) + "/" + name; }

// A variable that is set but empty counts as unset.
std::string targetProgram(const std::string& pathInTree) {
  const char* tree = std::getenv("BRAX_E2E_TARGET_TREE");
  if (tree != nullptr && *tree != '\0') return std::string(tree) + "/" + pathInTree;
  return std::string(BRAX_BUILD_DIR) + "/" + pathInTree;
}

std::string braxPath() { return targetProgram("brax"); }

// Brax's status is saved in `s` before `echo` and `wait` replace `$?`, and `done` is written
// before `wait`, or a holder polling for it would run to its time limit. If `held` never appears,
// brax starts anyway after 3000 sleeps.
std::string braxWhileHeld(const std::string& holder, const std::string& braxPrefix) {
  return "(" + holder + ") >/dev/null 2>&1 & i=0; while [ ! -e held ] && [ $i -lt 3000 ]; do sleep 0.01; " +
         "i=$((i+1)); done; " + braxPrefix + " ./brax; s=$?; echo > done; wait; exit $s";
}

std::string stoppingAt(const std::string& point, const std::string& signal, const std::string& mark) {
  return "LD_PRELOAD=" + testsupport::shellQuote(toolPath("libbrax_fault_inject.so")) +
         " ASAN_OPTIONS=verify_asan_link_order=0 BRAX_STOP=" + testsupport::shellQuote(point) +
         " BRAX_STOP_SIGNAL=" + signal + " BRAX_STOP_MARK=" + testsupport::shellQuote(mark);
}

// `file` goes in unquoted, so it must be a plain word.
std::string lockedUntilDone(const std::string& file) {
  return "flock -x " + file + " -c '" + kHoldUntilDone + "'";
}

}  // namespace e2e
