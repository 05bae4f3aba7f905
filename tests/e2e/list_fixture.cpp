/*
 * Prepares folders for brax runs and collects what the runs leave. One configuration serves both
 * the reference conversion and the run under test, so their outputs can be compared byte for byte.
 */
#include "list_fixture.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "e2e_support.h"
#include "support/point_lists.h"
#include "support/process_runner.h"
#include "support/scratch_folder.h"

namespace listfixture {

using testsupport::readWholeFile;
using testsupport::writeWholeFile;

const std::string kConfig =
    "NODELIST3D_1 in.lst\nNODELIST4D_1 OUT.LST\nZONE_1 DETECT\nCOMMENTS_1 YES\nLOGFILE BRAX.LOG\n";
const std::string kOldOutput = "Boss,2:1/1\r\n,1,the old list,City,Sysop,-Unpublished-,300,\r\n\x1A";

// A nonzero status is recorded as a failure but does not stop the read.
std::string convertedAlone(const std::string& list) {
  BraxFolder folder;
  writeWholeFile(folder / "BRAX.CFG", kConfig);
  writeWholeFile(folder / "in.lst", list);
  EXPECT_EQ(folder.run().status, 0);
  return readWholeFile(folder / "OUT.LST");
}

void writeOldOutput(const std::string& path) {
  writeWholeFile(path, kOldOutput);
  // Set after the write, which would itself renew the time.
  setModificationTime(path, 1000000000, 0);
}

std::string besideNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.find(".brax-new") != std::string::npos) names.push_back(name);
  }
  // Directory order is unspecified; sorting lets two snapshots be compared as strings.
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) joined += name + "\n";
  return joined;
}

void ListFolder::writeList(const std::string& list) {
  writeWholeFile(folder / "BRAX.CFG", kConfig);
  writeWholeFile(folder / "in.lst", list);
}

// A prefix "ulimit -f 64; exec" gives "ulimit -f 64; exec ./brax", so brax inherits the shell's
// limit.
testsupport::ProcessResult ListFolder::runWith(const std::string& prefix) const {
  return testsupport::runShell(prefix + " ./brax", folder.path());
}

// AddressSanitizer's link order check is off because it would reject a library preloaded ahead of
// its runtime.
std::string ListFolder::injecting(const std::string& faults) {
  return "LD_PRELOAD=" + testsupport::shellQuote(e2e::toolPath("libbrax_fault_inject.so")) +
         " ASAN_OPTIONS=verify_asan_link_order=0 BRAX_FAULTS=" + testsupport::shellQuote(faults);
}

}  // namespace listfixture
