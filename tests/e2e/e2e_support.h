// Where the end-to-end tests find the programs they run.
#pragma once

#include <string>

namespace e2e {

// A test tool built beside the tests (tests/tools/NAME.cpp), and brax itself.
std::string toolPath(const std::string& name);
std::string braxPath();

}  // namespace e2e
