#include "e2e_support.h"

#include <cstdlib>

namespace e2e {

std::string toolPath(const std::string& name) { return std::string(BRAX_TOOLS_DIR) + "/" + name; }

std::string targetProgram(const std::string& pathInTree) {
  const char* tree = std::getenv("BRAX_E2E_TARGET_TREE");
  if (tree != nullptr && *tree != '\0') return std::string(tree) + "/" + pathInTree;
  return std::string(BRAX_BUILD_DIR) + "/" + pathInTree;
}

std::string braxPath() { return targetProgram("brax"); }

std::string braxWhileHeld(const std::string& holder) {
  return "(" + holder + ") >/dev/null 2>&1 & while [ ! -e held ]; do sleep 0.01; done; " +
         "./brax; s=$?; echo > done; wait; exit $s";
}

std::string lockedUntilDone(const std::string& file) {
  return "flock -x " + file + " -c '" + kHoldUntilDone + "'";
}

}  // namespace e2e
