// Every C library call a run makes, failed in turn: for each kind of call
// and each error, a whole run over two lists and the log is repeated with
// the k-th call of that kind failing, for every k the clean run reaches.
// After each run the promises must hold:
//   1. every input list is unchanged;
//   2. the run ends with status 0 and its end message, or with the report
//      and the reported number as exit status;
//   3. an output that carries its input's time is a complete, correct
//      conversion (so the next run never skips a broken list);
//   4. the log keeps every earlier byte;
//   5. EINTR changes nothing at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "brax_folder.h"
#include "e2e_support.h"
#include "support/call_counts.h"
#include "support/process_runner.h"
#include "support/scratch_folder.h"
#include "support/sweep_run.h"

namespace {

using testsupport::ProcessResult;
using testsupport::readWholeFile;
using testsupport::runShell;
using testsupport::shellQuote;
using testsupport::writeWholeFile;

const char* const kKinds[] = {"open",   "read",     "write",  "lseek",  "fstat",  "flock", "fcntl-lock",
                              "ftruncate", "futimens", "rename", "close", "fsync", "readdir", "unlink",
                              "openat", "unlinkat", "stat",   "fchown", "fchmod", "xattr", "dup", "lease",
                              "readlink"};
const char* const kErrors[] = {"EIO", "ENOSPC", "EACCES", "EINTR", "EAGAIN"};

using namespace testsupport::sweeprun;

struct Outcome {
  ProcessResult result;
  std::string out1;
  std::string out2;
  bool out1Dated;  // carries its input's time
  bool out2Dated;
  std::string log;
  bool inputsUnchanged;
};

long long twoSecondStep(const std::string& path) {
  auto time = std::filesystem::last_write_time(path);
  return std::chrono::floor<std::chrono::duration<long long, std::ratio<2>>>(time.time_since_epoch()).count();
}

// One run in a freshly laid-out folder, with `faults` for the injector.
// Without day 117, ".999" finds the older day 005.
Outcome runWith(const BraxFolder& folder, const std::string& faults, const std::string& countsFile = "",
                bool day117 = true) {
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    if (entry.path().filename() != "brax") std::filesystem::remove(entry.path());
  }
  writeWholeFile(folder / "BRAX.CFG", kConfig);
  if (day117) writeWholeFile(folder / "PNT24.117", kList1);
  writeWholeFile(folder / "pnt24.005", kOlderDay);
  setModificationTime(folder / "pnt24.005", 1100000000, 0);
  writeWholeFile(folder / "IN2.LST", kList2);
  writeWholeFile(folder / "OUT2.LST", kOldOutput2);
  setModificationTime(folder / "OUT2.LST", 1000000000, 0);
  writeWholeFile(folder / "BRAX.LOG", kEarlierLog);
  std::string command = "LD_PRELOAD=" + shellQuote(e2e::toolPath("libbrax_fault_inject.so")) +
                        " ASAN_OPTIONS=verify_asan_link_order=0 BRAX_FAULTS=" + shellQuote(faults);
  if (!countsFile.empty()) command += " BRAX_FAULT_COUNTS=" + shellQuote(countsFile);
  Outcome outcome;
  outcome.result = runShell(command + " ./brax", folder.path());
  outcome.out1 = readWholeFile(folder / "out1.lst");
  outcome.out2 = readWholeFile(folder / "OUT2.LST");
  // Dated: carries the time of the day file it was converted from.
  outcome.out1Dated = outcome.out1 != "<missing>" &&
                      (twoSecondStep(folder / "out1.lst") == twoSecondStep(folder / "pnt24.005") ||
                       (day117 && twoSecondStep(folder / "out1.lst") == twoSecondStep(folder / "PNT24.117")));
  outcome.out2Dated = twoSecondStep(folder / "OUT2.LST") == twoSecondStep(folder / "IN2.LST");
  outcome.log = readWholeFile(folder / "BRAX.LOG");
  outcome.inputsUnchanged = (!day117 || readWholeFile(folder / "PNT24.117") == kList1) &&
                            readWholeFile(folder / "IN2.LST") == kList2 &&
                            readWholeFile(folder / "pnt24.005") == kOlderDay;
  return outcome;
}

std::string withoutStamps(const std::string& text) {
  return std::regex_replace(text, std::regex("[0-9]{2} [A-Z][a-z]{2} [0-9:]{8} BRAX"), "STAMP BRAX");
}

TEST(FaultSweep, EveryFailedCallKeepsThePromises) {
  BraxFolder folder;

  const std::string countsFile = folder / "counts.txt";
  const Outcome clean = runWith(folder, "", countsFile);
  std::map<std::string, long> counts = testsupport::readCallCounts(countsFile);
  ASSERT_EQ(clean.result.status, 0) << clean.result.out;
  ASSERT_TRUE(clean.out1Dated && clean.out2Dated);
  // A day file that fails to open counts as absent: the older day is taken.
  const std::string olderDayConverted = runWith(folder, "", "", false).out1;
  for (const char* kind : {"openat", "read", "write", "fstat", "flock", "fcntl-lock", "rename", "readdir", "stat",
                           "fchown", "fchmod", "xattr", "dup"}) {
    ASSERT_GT(counts[kind], 0) << kind << ": the clean run was not counted";
  }

  std::ostringstream table;
  long runs = 0;
  for (const char* kind : kKinds) {
    std::vector<std::string> errors(std::begin(kErrors), std::end(kErrors));
    if (std::string(kind) == "write") errors.push_back("short");
    for (const std::string& error : errors) {
      int fatal = 0;
      int events = 0;
      for (long k = 1; k <= counts[kind]; ++k) {
        const std::string faults = std::string(kind) + ":" + error + ":" + std::to_string(k);
        const Outcome run = runWith(folder, faults);
        ++runs;
        const std::string& out = run.result.out;
        EXPECT_TRUE(run.inputsUnchanged) << faults;
        std::smatch report;
        if (std::regex_search(out, report, std::regex("Runtime error ([0-9]+) at 0x[0-9A-F]{8}\r\n"))) {
          int number = std::stoi(report[1]);
          EXPECT_EQ(run.result.status, number > 255 ? 255 : number) << faults;
          ++fatal;
        } else {
          EXPECT_EQ(run.result.status, 0) << faults << "\n" << out << run.result.err;
          EXPECT_NE(out.find("  > Programm beendet."), std::string::npos) << faults;
          ++events;
        }
        EXPECT_TRUE(!run.out1Dated || run.out1 == clean.out1 || run.out1 == olderDayConverted)
            << faults << ": a dated output 1 is not whole";
        EXPECT_TRUE(!run.out2Dated || run.out2 == clean.out2) << faults << ": a dated output 2 is not whole";
        EXPECT_TRUE(run.out2 == clean.out2 || run.out2 == kOldOutput2)
            << faults << ": output 2 is neither list";
        EXPECT_EQ(run.log.substr(0, kEarlierLog.size()), kEarlierLog)
            << faults << ": the log lost earlier bytes";
        if (error == "EINTR") {
          EXPECT_EQ(run.result.status, 0) << faults;
          EXPECT_TRUE(run.out1 == clean.out1 && run.out2 == clean.out2) << faults;
          EXPECT_EQ(withoutStamps(run.log), withoutStamps(clean.log)) << faults;
          EXPECT_EQ(out, clean.result.out) << faults;
        }
      }
      table << kind << " " << error << ": " << counts[kind] << " runs, " << events << " ended with events, "
            << fatal << " with the report\n";
    }
  }
  std::cout << "fault sweep, " << runs << " runs:\n" << table.str();
}

}  // namespace
