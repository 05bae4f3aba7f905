/*
 * Builds the tests' paths and shell commands; holder and brax take turns through the files `held`
 * and `done`.
 */
#include "e2e_support.h"

namespace e2e {

std::string toolPath(const std::string& name) { return std::string(BRAX_TOOLS_DIR) + "/" + name; }
std::string braxPath() { return BRAX_EXE; }

std::string braxWhileHeld(const std::string& holder) {
  // brax's status is kept in s because echo and wait overwrite $?.
  return "(" + holder + ") >/dev/null 2>&1 & while [ ! -e held ]; do sleep 0.01; done; " +
         "./brax; s=$?; echo > done; wait; exit $s";
}

std::string lockedUntilDone(const std::string& file) {
  return "flock -x " + file + " -c '" + kHoldUntilDone + "'";
}

}  // namespace e2e
