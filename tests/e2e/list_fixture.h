// What the tests of list safety share: a folder with brax, a 3D list of a
// chosen size, an old 4D list dated long before its input, and the bytes a
// complete run gives.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>

#include "brax_folder.h"
#include "support/point_lists.h"

namespace listfixture {

using testsupport::longList;

// Another user for the tests that lay out other users' files (as root).
constexpr uid_t kOtherUser = 65534;  // nobody
constexpr gid_t kOtherGroup = 65534;

// Slot 1: IN.LST into OUT.LST, zone detected, comments kept, log BRAX.LOG.
extern const std::string kConfig;
// What an earlier run left as OUT.LST.
extern const std::string kOldOutput;

// The output a complete run gives for `list`, made by brax in a folder of
// its own.
std::string convertedAlone(const std::string& list);

// An output from an earlier run, dated long before its input.
void writeOldOutput(const std::string& path);

// Names in `folder` that a run made beside a list (".brax-new" and what
// follows it), sorted.
std::string besideNames(const std::string& folder);

// A folder with brax, kConfig, and IN.LST holding `list`.
class ListFolder : public ::testing::Test {
 protected:
  void writeList(const std::string& list);
  // brax run through the shell: `prefix` goes before "./brax" (variables,
  // ulimit, LD_PRELOAD).
  testsupport::ProcessResult runWith(const std::string& prefix) const;
  // LD_PRELOAD and BRAX_FAULTS for the fault injector.
  static std::string injecting(const std::string& faults);

  BraxFolder folder;
};

}  // namespace listfixture
