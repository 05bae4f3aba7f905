// Every Win32 call brax.exe makes on the paths of a run, failed in turn under
// Wine: brax_sweep.exe (brax.exe's runtime with tests/inject/
// fault_inject_win32.cpp) converts two lists and appends to the log with the
// k-th call of one kind failing with one error it can really give, for
// every k the clean run reaches. Each row that took an error path is run
// once more with every later file call failing as well (the disk is gone),
// so the error path's own calls fail too. After each run the promises must
// hold, and each run must end as its row of tests/support/wine_sweep_table.h
// says (the slot's event, the lists written whole, or the report with its
// number):
//   1. every input list is unchanged;
//   2. the run ends with status 0 and its end message, or with the report
//      and the reported number (its low 8 bits under Wine) as exit status,
//      within the time limit (where a console call failed, the screen may
//      miss the message: then the log must end with the End entry);
//   3. each output is the old list or the whole new one, and one that
//      carries its input's time is the whole new one;
//   4. no new list is left beside an output (where the disk is gone and the
//      new list could not be removed, the next run removes it);
//   5. the log keeps every earlier byte and holds whole entries;
//   6. a sharing violation on an open by name is waited out: nothing
//      changes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "call_counts.h"
#include "process_runner.h"
#include "scratch_folder.h"
#include "sweep_run.h"
#include "sweep_table.h"
#include "wine_sweep_table.h"
#include "wine_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProcessResult;
using testsupport::readWholeFile;
using testsupport::ScratchFolder;
using testsupport::shellQuote;
using testsupport::writeWholeFile;


// The table of the tree under test: the build that behaves as on Windows XP
// takes other paths.
const std::vector<testsupport::sweeptable::Row>& sweepTable() {
  static const std::vector<testsupport::sweeptable::Row> table =
      winetest::kWindowsAsXp ? testsupport::wineSweepAsXp() : testsupport::wineSweep();
  return table;
}

// The lists and the log of the Linux sweep; the console is 8 rows high, so
// the run scrolls it.
using namespace testsupport::sweeprun;
constexpr int kSecondsPerRun = 60;

void setTime(const fs::path& path, long long seconds) {
  using namespace std::chrono;
  fs::last_write_time(path, file_clock::from_sys(sys_seconds{seconds * 1s}));
}

long long twoSecondStep(const fs::path& path) {
  std::error_code error;
  auto time = fs::last_write_time(path, error);
  if (error) return -1;
  return std::chrono::floor<std::chrono::duration<long long, std::ratio<2>>>(time.time_since_epoch()).count();
}

// The file of the folder named `name` in any letter case: brax.exe
// upper-cases the names BRAX.CFG gives.
fs::path named(const fs::path& folder, const std::string& name) {
  auto upper = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (upper(entry.path().filename().string()) == upper(name)) return entry.path();
  }
  return folder / name;
}

struct Outcome {
  ProcessResult result;
  std::string out1;
  std::string out2;
  long long out1Step;
  long long out2Step;
  std::string log;
  bool inputsUnchanged;
  std::string beside;  // a new list left beside an output
  std::map<std::string, long> calls;  // the calls the run made, by name
};

// The run's folder afresh: without day 117, ".999" finds the older day 005.
void layOut(const fs::path& folder, bool day117) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() != "brax_sweep.exe") fs::remove(entry.path());
  }
  writeWholeFile(folder / "BRAX.CFG", kConfig);
  if (day117) writeWholeFile(folder / "PNT24.117", kList1);
  writeWholeFile(folder / "pnt24.005", kOlderDay);
  setTime(folder / "pnt24.005", 1100000000);
  writeWholeFile(folder / "IN2.LST", kList2);
  writeWholeFile(folder / "OUT2.LST", kOldOutput2);
  setTime(folder / "OUT2.LST", 1000000000);
  writeWholeFile(folder / "BRAX.LOG", kEarlierLog);
}

// One run of brax_sweep.exe in `folder`, laid out afresh unless `layOutFirst`
// is false, with `fault` and `then` for the injector, its calls counted into
// `countsFile` (outside the folder).
Outcome runOnce(const fs::path& folder, const std::string& fault, const fs::path& countsFile, bool day117,
                const std::string& then, bool layOutFirst) {
  if (layOutFirst) layOut(folder, day117);
  fs::remove(countsFile);
  const std::string environment = "BRAX_FAULT=" + shellQuote(fault) + " BRAX_FAULT_THEN=" + shellQuote(then) +
                                   " BRAX_FAULT_COUNTS=" + shellQuote("Z:" + countsFile.string());
  const std::string inner = "stty rows 8 cols 80; exec " + shellQuote(winetest::kWine) + " brax_sweep.exe";
  Outcome outcome;
  outcome.result = testsupport::runShell(environment + " timeout -k 5 " + std::to_string(kSecondsPerRun) +
                                             " script -qec " + shellQuote(inner) + " /dev/null",
                                         folder.string());
  outcome.out1 = readWholeFile(named(folder, "out1.lst").string());
  outcome.out2 = readWholeFile(named(folder, "out2.lst").string());
  outcome.out1Step = twoSecondStep(named(folder, "out1.lst"));
  outcome.out2Step = twoSecondStep(named(folder, "out2.lst"));
  outcome.log = readWholeFile(named(folder, "brax.log").string());
  outcome.inputsUnchanged = (!day117 || readWholeFile((folder / "PNT24.117").string()) == kList1) &&
                            readWholeFile((folder / "IN2.LST").string()) == kList2 &&
                            readWholeFile((folder / "pnt24.005").string()) == kOlderDay &&
                            readWholeFile((folder / "BRAX.CFG").string()) == kConfig;
  outcome.beside = winetest::besideFile(folder.string());
  outcome.calls = testsupport::readCallCounts(countsFile);
  return outcome;
}

std::atomic<int> rerun{0};  // runs made again because Wine's console failed them

// Now and then Wine's console fails a run: it gives the run no console (the
// run ends with status 1 before its fault, if any, was reached), or it takes
// none of the run's output (nothing at all reaches the terminal; seen once,
// ending with status 101). Such a run tested nothing or cannot be seen.
bool consoleFailed(const Outcome& run, const std::string& fault) {
  if (run.result.out.empty()) return true;
  if (run.result.status != 1) return false;
  if (fault.empty()) return true;  // status 1 is only ever a run without a console
  const std::string call = fault.substr(0, fault.find(':'));
  const auto made = run.calls.find(call);
  return made == run.calls.end() || made->second < std::stol(fault.substr(call.size() + 1));
}

// runOnce, made again at most twice while Wine's console fails the run; a
// fault of brax's own comes back each time.
Outcome runWith(const fs::path& folder, const std::string& fault, const fs::path& countsFile, bool day117 = true,
                const std::string& then = "", bool layOutFirst = true) {
  Outcome outcome = runOnce(folder, fault, countsFile, day117, then, layOutFirst);
  for (int again = 0; again < 2 && consoleFailed(outcome, fault); ++again) {
    ++rerun;
    outcome = runOnce(folder, fault, countsFile, day117, then, layOutFirst);
  }
  return outcome;
}

// The log's entries after the earlier bytes, stamps left out.
std::vector<std::string> newEntries(const std::string& log) {
  return winetest::logLines(log.size() < kEarlierLog.size() ? "" : log.substr(kEarlierLog.size()));
}

// A log entry as brax writes it: a mark, the stamp, BRAX and the text.
bool wholeEntries(const std::string& log) {
  static const std::regex entry("[^ ] [0-9]{2} [A-Z][a-z]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} BRAX .*");
  if (log.size() < kEarlierLog.size() || log.back() != '\n') return false;
  std::istringstream lines(log.substr(kEarlierLog.size()));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line.back() != '\r') return false;
    line.pop_back();
    if (!line.empty() && !std::regex_match(line, entry)) return false;
  }
  return true;
}

struct Row {
  std::string call;
  std::string error;
  long which;
  std::string then;  // every later file call's error, or ""
};

enum class Ending { unchanged, events, report };

struct RowResult {
  Ending ending = Ending::unchanged;
  std::string outcome;  // as the table states it
  std::string broken;  // the promises broken, one a line
  long callsMade = 0;  // calls of the row's kind
  bool leftBeside = false;  // a new list stayed, for the next run to remove
};

struct Reference {
  Outcome clean;
  std::string olderDayConverted;
  long long list1Step;
  long long olderDayStep;
  long long list2Step;
};

bool isConsoleCall(const std::string& call) {
  return call == "GetConsoleScreenBufferInfo" || call == "GetConsoleMode" || call == "WriteConsoleOutputA" ||
         call == "ScrollConsoleScreenBufferA" || call == "SetConsoleCursorPosition";
}

RowResult check(const Row& row, const Outcome& run, const Reference& reference) {
  RowResult result;
  std::ostringstream broken;
  const std::string& out = run.result.out;
  if (!run.inputsUnchanged) broken << "an input changed\n";
  static const std::regex reportHead("Runtime error ([0-9]+) at 0x[0-9A-F]{8}");
  std::smatch report;
  if (run.result.status == 124 || run.result.status == 128 + 9) {
    broken << "no end within " << kSecondsPerRun << " seconds\n";
  } else if (std::regex_search(out, report, reportHead)) {
    result.ending = Ending::report;
    if (run.result.status != (std::stoi(report[1]) & 0xFF)) broken << "status " << run.result.status << "\n";
  } else {
    if (run.result.status != 0) broken << "status " << run.result.status << " without the report\n";
    // A failed console call may keep the message off the screen (the
    // window's size unknown, a row's cells not written); the log holds it.
    const std::vector<std::string> entries = newEntries(run.log);
    const bool loggedEnd = !entries.empty() && entries.back().starts_with("> BRAX Ende");
    if (out.find("  > Programm beendet.") == std::string::npos && !(isConsoleCall(row.call) && loggedEnd)) {
      broken << "no end message\n";
    }
  }
  const Outcome& clean = reference.clean;
  if (run.out1 != "<missing>" && run.out1 != clean.out1 && run.out1 != reference.olderDayConverted) {
    broken << "output 1 is no whole conversion\n";
  }
  if ((run.out1Step == reference.list1Step && run.out1 != clean.out1) ||
      (run.out1Step == reference.olderDayStep && run.out1 != reference.olderDayConverted)) {
    broken << "output 1 carries its input's time but is another list\n";
  }
  if (run.out2 != clean.out2 && run.out2 != kOldOutput2) broken << "output 2 is neither list\n";
  if (run.out2Step == reference.list2Step && run.out2 != clean.out2) {
    broken << "output 2 carries its input's time but is not its conversion\n";
  }
  if (!run.beside.empty() && row.then.empty()) broken << "left beside: " << run.beside << "\n";
  if (run.log.substr(0, kEarlierLog.size()) != kEarlierLog) broken << "the log lost earlier bytes\n";
  if (!wholeEntries(run.log)) broken << "the log holds a part of an entry\n";
  const bool unchanged = run.result.status == 0 && run.out1 == clean.out1 && run.out2 == clean.out2 &&
                         newEntries(run.log) == newEntries(clean.log);
  if (result.ending != Ending::report) result.ending = unchanged ? Ending::unchanged : Ending::events;
  if (result.ending == Ending::report) {
    result.outcome = "report " + std::string(report[1]);
  } else if (out.find("  ? Konfigurationsdatei BRAX.CFG nicht gefunden.") != std::string::npos) {
    result.outcome = "BRAX.CFG's event";
  } else {
    std::vector<std::string> parts;
    if (run.out1 == reference.olderDayConverted) {
      parts.push_back("older day");
    } else if (run.out1 != clean.out1) {
      parts.push_back("event 1");
    }
    if (run.out2 != clean.out2) parts.push_back("event 2");
    const std::vector<std::string> entries = newEntries(run.log);
    if (entries.empty() || !entries.back().starts_with("> BRAX Ende")) parts.push_back("no log");
    for (const std::string& part : parts) result.outcome += (result.outcome.empty() ? "" : " + ") + part;
    if (result.outcome.empty()) result.outcome = "whole";
  }
  if (row.call == "CreateFileA" && row.error == "ERROR_SHARING_VIOLATION" && row.then.empty() && !unchanged) {
    broken << "a sharing violation was not waited out\n";
  }
  result.broken = broken.str();
  if (!result.broken.empty()) result.broken += "standard error:\n" + run.result.err + "console:\n" + out;
  result.callsMade = run.calls.contains(row.call) ? run.calls.at(row.call) : 0;
  return result;
}

// The rows, run two at a time, each worker in a folder of its own.
std::vector<RowResult> runRows(const std::vector<Row>& rows, const Reference& reference) {
  std::vector<RowResult> results(rows.size());
  std::atomic<std::size_t> next{0};
  auto work = [&](int worker) {
    ScratchFolder folder("wine-sweep-" + std::to_string(worker));
    ScratchFolder counts("wine-sweep-counts-" + std::to_string(worker));
    fs::copy_file(winetest::windowsTool("brax_sweep"), folder / "brax_sweep.exe");
    for (std::size_t i = next++; i < rows.size(); i = next++) {
      const Row& row = rows[i];
      const std::string fault = row.call + ":" + std::to_string(row.which) + ":" + row.error;
      const Outcome run = runWith(folder.path(), fault, counts / "counts.txt", true, row.then);
      results[i] = check(row, run, reference);
      results[i].leftBeside = !run.beside.empty();
      if (!run.beside.empty() && !row.then.empty()) {
        // Where the disk was gone the new list may stay; the next run, on
        // a disk that works, removes it and converts.
        const Outcome nextRun = runWith(folder.path(), "", counts / "counts.txt", true, "", false);
        if (!nextRun.beside.empty() || nextRun.result.status != 0 || nextRun.out1 != reference.clean.out1 ||
            nextRun.out2 != reference.clean.out2) {
          results[i].broken += "the next run did not clear the leftover or convert:\n" + nextRun.result.out;
        }
      }
    }
  };
  std::thread other(work, 1);
  work(0);
  other.join();
  return results;
}

TEST(WineFaultSweep, EveryFailedCallKeepsThePromises) {
  ScratchFolder folder("wine-sweep-clean");
  fs::copy_file(winetest::windowsTool("brax_sweep"), folder / "brax_sweep.exe");
  Reference reference;
  // The counts file lies outside the run's folder, which each run empties.
  ScratchFolder countsFolder("wine-sweep-counts");
  reference.clean = runWith(folder.path(), "", countsFolder / "counts.txt");
  ASSERT_EQ(reference.clean.result.status, 0) << reference.clean.result.out;
  ASSERT_NE(reference.clean.out1, "<missing>");
  ASSERT_NE(reference.clean.out2, kOldOutput2);
  reference.list1Step = twoSecondStep(folder / "PNT24.117");
  reference.list2Step = twoSecondStep(folder / "IN2.LST");
  reference.olderDayStep = twoSecondStep(folder / "pnt24.005");
  ASSERT_EQ(reference.clean.out1Step, reference.list1Step);
  ASSERT_EQ(reference.clean.out2Step, reference.list2Step);
  // A day file that cannot be opened or listed counts as absent: the older
  // day is taken.
  reference.olderDayConverted = runWith(folder.path(), "", countsFolder / "counts.txt", false).out1;
  ASSERT_NE(reference.olderDayConverted, "<missing>");
  ASSERT_NE(reference.olderDayConverted, reference.clean.out1);

  const std::map<std::string, long> calls = reference.clean.calls;
  // The calls every run of brax.exe makes must be seen, or the sweep tests
  // nothing.
  std::vector<const char*> everyRun = {"CreateFileA", "CreateFileW",   "ReadFile",           "WriteFile",
                                       "FlushFileBuffers", "MoveFileExW", "SetFileTime",        "FindFirstFileA",
                                       "WriteConsoleOutputA", "ScrollConsoleScreenBufferA"};
  // The build that behaves as on Windows XP finds no later call; what
  // stands in for them must be seen instead.
  for (const char* call : winetest::kWindowsAsXp
                              ? std::vector<const char*>{"NtQueryInformationFile", "NtSetInformationFile"}
                              : std::vector<const char*>{"SetFileInformationByHandle", "GetFinalPathNameByHandleW"}) {
    everyRun.push_back(call);
  }
  for (const char* call : everyRun) {
    ASSERT_GT(calls.at(call), 0) << call << ": the clean run was not counted";
  }
  // Every call the injector wraps has its rows, and every row names a call
  // it wraps.
  std::map<std::string, int> rowsOfCall;
  for (const auto& row : sweepTable()) {
    ASSERT_TRUE(calls.contains(row.call)) << row.call << " is not counted";
    ++rowsOfCall[row.call];
  }
  for (const auto& [call, count] : calls) {
    EXPECT_GT(rowsOfCall[call], 0) << call << ": the clean run makes " << count << " calls, the table has no row";
  }
  // BRAX_SWEEP_CALLS=CreateFileA,ReadFile sweeps only the calls named.
  const char* only = std::getenv("BRAX_SWEEP_CALLS");
  std::vector<Row> rows;
  for (const auto& tableRow : sweepTable()) {
    if (only != nullptr && ("," + std::string(only) + ",").find("," + std::string(tableRow.call) + ",") ==
                               std::string::npos) {
      continue;
    }
    for (const std::string& error : testsupport::sweeptable::wordsOf(tableRow.errors)) {
      for (long k = 1; k <= calls.at(tableRow.call); ++k) rows.push_back({tableRow.call, error, k, ""});
    }
  }

  const auto started = std::chrono::steady_clock::now();
  const std::vector<RowResult> results = runRows(rows, reference);
  std::map<std::string, std::map<std::string, int[3]>> endings;
  std::map<std::string, std::map<std::string, std::vector<std::string>>> outcomes;  // by call and error, per k
  std::vector<Row> errorPaths;
  int notReached = 0;  // the console's calls move with the repaint throttle
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    EXPECT_EQ(results[i].broken, "") << row.call << ":" << row.which << ":" << row.error;
    ++endings[row.call][row.error][static_cast<int>(results[i].ending)];
    outcomes[row.call][row.error].push_back(results[i].outcome);
    notReached += results[i].callsMade < row.which ? 1 : 0;
    if (results[i].ending != Ending::unchanged) {
      errorPaths.push_back(row);
      errorPaths.back().then = "ERROR_IO_DEVICE";
    }
  }
  std::ostringstream moved;  // rows whose outcomes moved, as source
  for (const auto& tableRow : sweepTable()) {
    if (only != nullptr && ("," + std::string(only) + ",").find("," + std::string(tableRow.call) + ",") ==
                               std::string::npos) {
      continue;
    }
    for (const std::string& error : testsupport::sweeptable::wordsOf(tableRow.errors)) {
      const std::vector<std::string>& got = outcomes[tableRow.call][error];
      const bool asStated = testsupport::sweeptable::matches(tableRow, got);
      EXPECT_TRUE(asStated) << tableRow.call << " " << error << ": the table says \"" << tableRow.outcomes
                            << "\", the runs gave \"" << testsupport::sweeptable::runsOf(got) << "\"";
      if (!asStated) moved << "    " << testsupport::sweeptable::sourceOf(tableRow.call, error, got) << "\n";
    }
  }
  if (!moved.str().empty()) std::cout << "rows as the runs gave them (tests/support/wine_sweep_table.h):\n" << moved.str();
  // The error paths with the disk gone.
  const std::vector<RowResult> goneResults = runRows(errorPaths, reference);
  int goneEndings[3] = {};
  int leftBeside = 0;
  for (std::size_t i = 0; i < errorPaths.size(); ++i) {
    const Row& row = errorPaths[i];
    EXPECT_EQ(goneResults[i].broken, "") << row.call << ":" << row.which << ":" << row.error << ", then "
                                         << row.then;
    ++goneEndings[static_cast<int>(goneResults[i].ending)];
    leftBeside += goneResults[i].leftBeside ? 1 : 0;
  }
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();

  std::ostringstream table;
  for (const auto& tableRow : sweepTable()) {
    table << tableRow.call << " (" << calls.at(tableRow.call) << " calls):";
    for (const std::string& error : testsupport::sweeptable::wordsOf(tableRow.errors)) {
      const int* ended = endings[tableRow.call][error];
      table << " " << error << " " << ended[0] << "/" << ended[1] << "/" << ended[2] << ";";
    }
    table << "\n";
  }
  std::cout << "Wine fault sweep, " << rows.size() + errorPaths.size() << " runs in " << seconds
            << " s (runs unchanged/events/report per error; " << notReached
            << " rows past the calls their run made):\n"
            << table.str() << "then every file call failing, after each of " << errorPaths.size()
            << " rows that took an error path: " << goneEndings[0] << "/" << goneEndings[1] << "/"
            << goneEndings[2] << ", " << leftBeside << " leaving a new list the next run removed; " << rerun
            << " runs made again because Wine's console failed them\n";
}

}  // namespace

namespace {

// A fault or stop point the injector does not know ends brax_sweep.exe
// before main: a misspelt call or error would otherwise test nothing and
// pass.
TEST(WineFaultSweep, TheInjectorRefusesWhatItDoesNotKnow) {
  ScratchFolder folder("wine-sweep-refused");
  fs::copy_file(winetest::windowsTool("brax_sweep"), folder / "brax_sweep.exe");
  layOut(folder.path(), true);
  for (const char* setting : {"BRAX_FAULT=FlushFileBufers:1:ERROR_IO_DEVICE", "BRAX_FAULT=FlushFileBuffers:1:EIO",
                              "BRAX_FAULT=FlushFileBuffers:0:ERROR_IO_DEVICE", "BRAX_FAULT=FlushFileBuffers",
                              "BRAX_FAULT=FlushFileBuffers:1:ERROR_IO_DEVICE BRAX_FAULT_THEN=ERROR_IO",
                              "BRAX_STOP=CreateFileA:1", "BRAX_STOP=FlushFileBuffers:1:OUT1 BRAX_STOP_MARK=Z:/tmp/x",
                              "BRAX_STOP=CreateFile:1 BRAX_STOP_MARK=Z:/tmp/x"}) {
    const ProcessResult run = testsupport::runShell(
        std::string(setting) + " timeout -k 5 60 " + shellQuote(winetest::kWine) + " brax_sweep.exe", folder.path());
    EXPECT_EQ(run.status, 120) << setting << "\n" << run.out << run.err;
    EXPECT_NE(run.err.find("fault_inject_win32: "), std::string::npos) << setting << run.err;
    EXPECT_FALSE(fs::exists(named(folder.path(), "out2.lst")) &&
                 readWholeFile(named(folder.path(), "out2.lst").string()) != kOldOutput2)
        << setting << ": brax ran";
  }
}

}  // namespace
