// A case that cannot be set up here (no tmpfs, not root, no chattr, a tool
// missing). In CI (CI=true), where everything is installed and the tests run
// as root, that is a failure: a case left out there would pass silently.
// Elsewhere the case is skipped and says why.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace testsupport {

inline bool inCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

// For a case inside a loop of cases: fails in CI, else prints the reason;
// the caller then goes on with the next case.
inline void cannotSetUpCase(const std::string& reason) {
  if (inCi()) {
    ADD_FAILURE() << "cannot be set up in CI: " << reason;
  } else {
    std::cout << "skipped: " << reason << "\n";
  }
}

}  // namespace testsupport

// For a whole test: fails it in CI, else skips it with the reason.
#define BRAX_CANNOT_SET_UP(reason)                                        \
  do {                                                                    \
    if (testsupport::inCi()) GTEST_FAIL() << "cannot be set up in CI: " << reason; \
    GTEST_SKIP() << reason;                                               \
  } while (false)
