#include "e2e_support.h"

namespace e2e {

std::string toolPath(const std::string& name) { return std::string(BRAX_TOOLS_DIR) + "/" + name; }
std::string braxPath() { return BRAX_EXE; }

}  // namespace e2e
