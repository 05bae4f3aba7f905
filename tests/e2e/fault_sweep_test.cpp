// Every C library call a run makes, failed in turn: for each kind of call
// and each error, a whole run over two lists and the log is repeated with
// the k-th call of that kind failing, for every k the clean run reaches.
// Each run must end as its row of tests/support/linux_sweep_table.h says
// (the slot's event, the list written whole, or the report with its
// number), and the promises must hold:
//   1. every input list is unchanged;
//   2. the run ends with status 0 and its end message, or with the report
//      and the reported number as exit status;
//   3. an output that carries its input's time is a complete, correct
//      conversion (so the next run never skips a broken list), and a slot
//      whose list is not in place shows its event and is not logged as
//      converted;
//   4. no new list is left beside an output;
//   5. the log keeps every earlier byte;
//   6. EINTR changes nothing at all.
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
#include "list_fixture.h"
#include "support/call_counts.h"
#include "support/process_runner.h"
#include "support/scratch_folder.h"
#include "support/linux_sweep_table.h"
#include "support/sweep_run.h"
#include "support/sweep_table.h"
#include "support/wine_sweep_table.h"

namespace {

using testsupport::ProcessResult;
using testsupport::readWholeFile;
using testsupport::runShell;
using testsupport::shellQuote;
using testsupport::writeWholeFile;

using namespace testsupport::sweeprun;
using testsupport::kLinuxSweep;

struct Outcome {
  ProcessResult result;
  std::string out1;
  std::string out2;
  std::string out2AsSpelt;  // out2.lst as BRAX.CFG spells it, beside OUT2.LST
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
  outcome.out2AsSpelt = readWholeFile(folder / "out2.lst");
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

// A slot's output after a run that ended with status 0: the clean run's
// conversion, the older day's (the newest could not be opened), or the old
// list kept; anything else breaks a promise (checked apart).
std::string slotOutcomes(const Outcome& run, const Outcome& clean, const std::string& olderDayConverted) {
  if (run.result.out.find("  ? Konfigurationsdatei BRAX.CFG nicht gefunden.") != std::string::npos) {
    return "BRAX.CFG's event";
  }
  std::vector<std::string> parts;
  if (run.out1 == olderDayConverted) {
    parts.push_back("older day");
  } else if (run.out1 != clean.out1) {
    parts.push_back("event 1");
  }
  // Where the walk's look-up of the existing OUT2.LST fails with EACCES
  // (which a real folder gives only with the create failing too), the new
  // list is made as BRAX.CFG spells it, beside the old one.
  if (run.out2 != clean.out2) parts.push_back(run.out2AsSpelt == clean.out2 ? "made as out2.lst" : "event 2");
  if (run.log.find("BRAX Ende, ") == std::string::npos) parts.push_back("no log");
  std::string outcome;
  for (const std::string& part : parts) outcome += (outcome.empty() ? "" : " + ") + part;
  return outcome.empty() ? "whole" : outcome;
}

// A slot that did not convert says so on the console, and the log does not
// call it converted.
void expectEventShown(const Outcome& run, int slot, const std::string& faults) {
  const std::string number = "Datei #" + std::to_string(slot) + " ";
  std::istringstream console(run.result.out);
  bool shown = false;
  for (std::string line; std::getline(console, line);) {
    shown = shown || (line.find(number) != std::string::npos && line.find("bearbeitet") == std::string::npos);
  }
  EXPECT_TRUE(shown) << faults << ": slot " << slot << " ended without its event\n" << run.result.out;
  std::istringstream log(run.log);
  for (std::string line; std::getline(log, line);) {
    EXPECT_FALSE(line.find("BRAX " + number) != std::string::npos && line.find("bearbeitet") != std::string::npos)
        << faults << ": slot " << slot << " is logged converted but its list is not in place";
  }
}

TEST(FaultSweep, EveryFailedCallEndsAsItsRowSays) {
  BraxFolder folder;

  const std::string countsFile = folder / "counts.txt";
  const Outcome clean = runWith(folder, "", countsFile);
  std::map<std::string, long> counts = testsupport::readCallCounts(countsFile);
  ASSERT_EQ(clean.result.status, 0) << clean.result.out;
  ASSERT_TRUE(clean.out1Dated && clean.out2Dated);
  // A day file that fails to open counts as absent: the older day is taken.
  const std::string olderDayConverted = runWith(folder, "", "", false).out1;
  ASSERT_NE(olderDayConverted, clean.out1);

  // Every kind the injector counts has its rows, and every row names a kind
  // it counts: a call the clean run makes is never left unfailed.
  std::map<std::string, int> rowsOfKind;
  for (const auto& row : kLinuxSweep) {
    ASSERT_TRUE(counts.contains(row.call)) << row.call << ": the injector counts no such call";
    ++rowsOfKind[row.call];
  }
  for (const auto& [kind, count] : counts) {
    EXPECT_GT(rowsOfKind[kind], 0) << kind << ": the clean run makes " << count << " calls, the table has no row";
  }

  std::ostringstream moved;  // rows whose outcomes moved, as source
  long runs = 0;
  for (const auto& row : kLinuxSweep) {
    for (const std::string& error : testsupport::sweeptable::wordsOf(row.errors)) {
      std::vector<std::string> outcomes;
      for (long k = 1; k <= counts[row.call]; ++k) {
        const std::string faults = std::string(row.call) + ":" + error + ":" + std::to_string(k);
        const Outcome run = runWith(folder, faults);
        ++runs;
        const std::string& out = run.result.out;
        EXPECT_TRUE(run.inputsUnchanged) << faults;
        std::smatch report;
        if (std::regex_search(out, report, std::regex("Runtime error ([0-9]+) at 0x[0-9A-F]{8}\r\n"))) {
          int number = std::stoi(report[1]);
          EXPECT_EQ(run.result.status, number > 255 ? 255 : number) << faults;
          outcomes.push_back("report " + std::string(report[1]));
        } else {
          EXPECT_EQ(run.result.status, 0) << faults << "\n" << out << run.result.err;
          EXPECT_NE(out.find("  > Programm beendet."), std::string::npos) << faults;
          outcomes.push_back(slotOutcomes(run, clean, olderDayConverted));
          if (outcomes.back() != "BRAX.CFG's event") {
            if (run.out1 != clean.out1 && run.out1 != olderDayConverted) expectEventShown(run, 1, faults);
            if (run.out2 != clean.out2 && run.out2AsSpelt != clean.out2) expectEventShown(run, 2, faults);
          }
        }
        EXPECT_TRUE(!run.out1Dated || run.out1 == clean.out1 || run.out1 == olderDayConverted)
            << faults << ": a dated output 1 is not whole";
        EXPECT_TRUE(!run.out2Dated || run.out2 == clean.out2) << faults << ": a dated output 2 is not whole";
        EXPECT_TRUE(run.out2 == clean.out2 || run.out2 == kOldOutput2)
            << faults << ": output 2 is neither list";
        EXPECT_EQ(listfixture::besideNames(folder.path()), "") << faults << ": a new list left beside";
        EXPECT_EQ(run.log.substr(0, kEarlierLog.size()), kEarlierLog)
            << faults << ": the log lost earlier bytes";
        if (error == "EINTR") {
          EXPECT_EQ(run.result.status, 0) << faults;
          EXPECT_TRUE(run.out1 == clean.out1 && run.out2 == clean.out2) << faults;
          EXPECT_EQ(withoutStamps(run.log), withoutStamps(clean.log)) << faults;
          EXPECT_EQ(out, clean.result.out) << faults;
        }
      }
      const bool asStated = testsupport::sweeptable::matches(row, outcomes);
      EXPECT_TRUE(asStated) << row.call << " " << error << ": the table says \"" << row.outcomes
                            << "\", the runs gave \"" << testsupport::sweeptable::runsOf(outcomes) << "\"";
      if (!asStated) moved << "    " << testsupport::sweeptable::sourceOf(row.call, error, outcomes) << "\n";
    }
  }
  std::cout << "fault sweep: " << runs << " runs\n";
  if (!moved.str().empty()) std::cout << "rows as the runs gave them (tests/support/linux_sweep_table.h):\n" << moved.str();
}

// A fault the injector does not know ends the run at once: a misspelt
// call, error or number would otherwise test nothing and pass.
TEST(FaultSweep, TheInjectorRefusesWhatItDoesNotKnow) {
  BraxFolder folder;
  writeWholeFile(folder / "BRAX.CFG", kConfig);
  writeWholeFile(folder / "IN2.LST", kList2);
  const std::string injector = "LD_PRELOAD=" + shellQuote(e2e::toolPath("libbrax_fault_inject.so")) +
                               " ASAN_OPTIONS=verify_asan_link_order=0 ";
  for (const char* setting : {"BRAX_FAULTS=fsinc:EIO:1", "BRAX_FAULTS=fsync:EIOO:1", "BRAX_FAULTS=fsync:EIO:0",
                              "BRAX_FAULTS=fsync:EIO:first", "BRAX_FAULTS=read:short:1", "BRAX_FAULTS=fsync",
                              "BRAX_STOP=wirte:1", "BRAX_STOP=write:0", "BRAX_STOP=write:1 BRAX_STOP_SIGNAL=TREM"}) {
    ProcessResult run = runShell(injector + setting + " ./brax", folder.path());
    EXPECT_EQ(run.status, 120) << setting << "\n" << run.out;
    EXPECT_NE(run.err.find("fault_inject_posix: "), std::string::npos) << setting << run.err;
    EXPECT_EQ(run.out, "") << setting << ": brax ran";
    EXPECT_FALSE(std::filesystem::exists(folder / "OUT2.LST")) << setting;
  }
  ProcessResult known = runShell(injector + "BRAX_FAULTS=fsync:EIO:all ./brax", folder.path());
  EXPECT_EQ(known.status, 0) << known.out << known.err;
}

// docs/DEVELOPING.md shows the sweeps' tables as the sweeps check them.
TEST(FaultSweep, DevelopingShowsTheTablesTheSweepsCheck) {
  using testsupport::sweeptable::markdownOf;
  using testsupport::sweeptable::markdownTableAfter;
  const std::string document = BRAX_SOURCE_DIR "/docs/DEVELOPING.md";
  EXPECT_EQ(markdownTableAfter(document, "<!-- the Linux sweep's table: tests/support/linux_sweep_table.h -->"),
            markdownOf(std::vector<testsupport::sweeptable::Row>(std::begin(kLinuxSweep), std::end(kLinuxSweep))));
  EXPECT_EQ(markdownTableAfter(document, "<!-- the Wine sweep's table: tests/support/wine_sweep_table.h -->"),
            markdownOf(testsupport::wineSweep()));
  EXPECT_EQ(markdownTableAfter(document, "<!-- the Wine sweep's table as on Windows XP: tests/support/wine_sweep_table.h -->"),
            markdownOf(testsupport::wineSweepAsXp()));
}

}  // namespace
