// brax.exe end to end under Wine, driven from Linux: the same lists give
// the same bytes as the Linux build, files held by another Windows process
// are events, faults end with the report and the error number, and the
// console is found as on Windows (a pseudo-terminal gives Wine a console).
//
// Built when the Linux tree is configured with BRAX_WINDOWS_BUILD_DIR; run
// by scripts/test-windows.sh, which sets up the Wine prefix and server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "point_lists.h"
#include "process_runner.h"
#include "scratch_folder.h"
#include "wine_support.h"

using testsupport::ProcessResult;
using testsupport::readWholeFile;
using testsupport::ScratchFolder;
using testsupport::shellQuote;
using testsupport::writeWholeFile;

namespace {

using winetest::kLinuxBrax;
using winetest::kSourceDir;
using winetest::kWindowsBuild;
using winetest::kWine;
using winetest::logLines;
using winetest::runInConsole;
using winetest::windowsTool;

const std::string kCorpusDir = BRAX_CORPUS_DIR;

struct ListCase {
  std::string source;  // a 3D list (or any list in the record format)
  std::string zone;
  std::string comments;
};

std::vector<ListCase> listCases() {
  std::vector<ListCase> cases = {{kSourceDir + "/examples/pnt24.360", "DETECT", "YES"}};
  std::vector<std::string> corpus;
  for (const auto& entry : std::filesystem::directory_iterator(kCorpusDir)) {
    if (entry.path().filename() != "README.md") corpus.push_back(entry.path().string());
  }
  std::sort(corpus.begin(), corpus.end());
  // Every pairing of a zone given and one detected with comments kept and
  // dropped. A zone is detected only in a list with a Zone record: without
  // one a list that needs its zone is not converted at all.
  int given = 0;
  int detected = 0;
  for (std::size_t i = 0; i < corpus.size() && cases.size() < 9; ++i) {
    const std::string text = readWholeFile(corpus[i]);
    const bool zoneRecord = text.starts_with("Zone,") || text.find("\nZone,") != std::string::npos;
    int& kind = zoneRecord ? detected : given;
    cases.push_back({corpus[i], zoneRecord ? "DETECT" : "2", kind++ % 2 == 0 ? "NO" : "YES"});
  }
  return cases;
}

// A folder with the program, the lists as IN<n>.TXT and a BRAX.CFG that
// converts them to out<n>.txt, logging to brax.log: brax.exe makes OUT<n>.TXT
// and BRAX.LOG of them, as Windows names are upper-cased; the Linux build
// keeps the spelling of BRAX.CFG.
void layOut(const ScratchFolder& folder, const std::string& program, const std::vector<ListCase>& cases) {
  std::filesystem::copy_file(program, folder / std::filesystem::path(program).filename().string());
  std::string config = "LOGFILE brax.log\r\n";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string n = std::to_string(i + 1);
    std::filesystem::copy_file(cases[i].source, folder / ("IN" + n + ".TXT"));
    config += "NODELIST3D_" + n + " in" + n + ".txt\r\nNODELIST4D_" + n + " out" + n + ".txt\r\nZONE_" + n +
              " " + cases[i].zone + "\r\nCOMMENTS_" + n + " " + cases[i].comments + "\r\n";
  }
  writeWholeFile(folder / "BRAX.CFG", config);
}

// The 2-second step of the file's last-write time.
long long twoSecondStep(const std::string& path) {
  auto time = std::filesystem::last_write_time(path);
  return std::chrono::floor<std::chrono::duration<long long, std::ratio<2>>>(time.time_since_epoch()).count();
}

TEST(WindowsRun, ListsConvertToTheBytesOfTheLinuxBuild) {
  const std::vector<ListCase> cases = listCases();
  ASSERT_GT(cases.size(), 1u) << "no lists in " << kCorpusDir;
  ScratchFolder windows("wine-run");
  ScratchFolder linux("linux-run");
  layOut(windows, kWindowsBuild + "/brax.exe", cases);
  layOut(linux, kLinuxBrax, cases);

  ProcessResult first = runInConsole(windows.path(), "brax.exe");
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  ProcessResult reference = testsupport::runProcess(linux / "brax", {}, linux.path());
  ASSERT_EQ(reference.status, 0) << reference.err;

  for (std::size_t i = 1; i <= cases.size(); ++i) {
    std::string n = std::to_string(i);
    const std::string output = readWholeFile(windows / ("OUT" + n + ".TXT"));
    EXPECT_NE(output, "<missing>") << cases[i - 1].source;
    EXPECT_TRUE(output == readWholeFile(linux / ("out" + n + ".txt"))) << cases[i - 1].source;
    // The output carries the input's time, to the 2-second step.
    EXPECT_EQ(twoSecondStep(windows / ("OUT" + n + ".TXT")), twoSecondStep(windows / ("IN" + n + ".TXT")))
        << cases[i - 1].source;
  }
  EXPECT_EQ(logLines(readWholeFile(windows / "BRAX.LOG")), logLines(readWholeFile(linux / "brax.log")));

  // A second run finds every list converted.
  ProcessResult second = runInConsole(windows.path(), "brax.exe");
  ASSERT_EQ(second.status, 0) << second.out;
  std::vector<std::string> log = logLines(readWholeFile(windows / "BRAX.LOG"));
  for (std::size_t i = 1; i <= cases.size(); ++i) {
    std::string entry =
        "* BRAX Datei #" + std::to_string(i) + " IN" + std::to_string(i) + ".TXT war bereits bearbeitet.";
    EXPECT_NE(std::find(log.begin(), log.end(), entry), log.end()) << entry;
    EXPECT_NE(second.out.find("  * Datei #" + std::to_string(i) + " IN" + std::to_string(i) +
                              ".TXT war bereits bearbeitet."),
              std::string::npos)
        << second.out;
  }
}

// A list of more than 2 GiB converts whole; the console and the log end at
// 100.0%.
TEST(WindowsRun, AListPastTwoGiBConvertsWhole) {
  ScratchFolder folder("wine-large");
  std::filesystem::copy_file(kWindowsBuild + "/brax.exe", folder / "brax.exe");
  writeWholeFile(folder / "BRAX.CFG",
                 "LOGFILE brax.log\r\nNODELIST3D_1 in1.txt\r\nNODELIST4D_1 out1.txt\r\n");
  testsupport::writeListPastTwoGiB(folder / "IN1.TXT");

  ProcessResult run = runInConsole(folder.path(), "brax.exe");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(readWholeFile(folder / "OUT1.TXT"), testsupport::kListPastTwoGiBConverted);
  EXPECT_NE(run.out.find("  * Datei #1 IN1.TXT zu 100.0% bearbeitet."), std::string::npos) << run.out;
  std::vector<std::string> log = logLines(readWholeFile(folder / "BRAX.LOG"));
  const std::string entry = "* BRAX Datei #1 IN1.TXT zu 100.0% bearbeitet.";
  EXPECT_NE(std::find(log.begin(), log.end(), entry), log.end()) << readWholeFile(folder / "BRAX.LOG");
}

TEST(WindowsRun, ListsHeldByAnotherProgramAreEvents) {
  ScratchFolder folder("wine-held");
  std::vector<ListCase> cases = {{kSourceDir + "/examples/pnt24.360", "DETECT", "YES"},
                                 {kSourceDir + "/examples/pnt24.360", "2", "NO"}};
  layOut(folder, kWindowsBuild + "/brax.exe", cases);
  writeWholeFile(folder / "OUT2.TXT", "the old list\r\n");
  std::filesystem::copy_file(windowsTool("file_holder"), folder / "file_holder.exe");

  // Another Windows process holds the input of slot 1 and the output of
  // slot 2 without sharing, until the release file appears.
  std::thread holder([&] {
    testsupport::runShell(shellQuote(kWine) + " file_holder.exe RELEASE IN1.TXT OUT2.TXT > held.txt",
                          folder.path());
  });
  for (int i = 0; i < 600 && readWholeFile(folder / "held.txt").find("held") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ProcessResult run = runInConsole(folder.path(), "brax.exe");
  writeWholeFile(folder / "RELEASE", "");
  holder.join();

  ASSERT_NE(readWholeFile(folder / "held.txt").find("held"), std::string::npos) << "the holder never held";
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("  ? Datei #1 IN1.TXT nicht gefunden."), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  ! Datei #2 OUT2.TXT kann nicht erzeugt werden."), std::string::npos) << run.out;
  EXPECT_EQ(readWholeFile(folder / "OUT2.TXT"), "the old list\r\n");
  EXPECT_EQ(readWholeFile(folder / "OUT1.TXT"), "<missing>");
}

TEST(WindowsRun, RedirectedStandardOutputGetsNothingFromTheConsole) {
  ScratchFolder folder("wine-redirect");
  layOut(folder, kWindowsBuild + "/brax.exe", {{kSourceDir + "/examples/pnt24.360", "DETECT", "YES"}});
  ProcessResult run = runInConsole(folder.path(), "brax.exe", "", "> out.txt");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("  > Programm beendet."), std::string::npos) << run.out;
  EXPECT_EQ(readWholeFile(folder / "out.txt"), "");
  EXPECT_NE(readWholeFile(folder / "OUT1.TXT"), "<missing>");
}

#ifdef BRAX_TMUX
// A console that has to scroll: every row moves up whole and the bottom row
// is blank, so a short row shows nothing of the longer one that stood there
// before. (Wine rejects a scroll whose clip is the scrolled rectangle; a
// screen that missed its scrolls keeps such remains.)
TEST(WindowsRun, TheConsoleScrollsWithoutStaleRows) {
  ScratchFolder folder("wine-scroll");
  std::filesystem::copy_file(windowsTool("console_probe"), folder / "console_probe.exe");
  std::string script = "console_probe.exe";
  for (const char* row : {"AAAAAAAA", "BBBB", "C", "D", "E", "F", "G", "H", "I", "J", "K", "LLLLLLLL", "M", "N"}) {
    script += " " + shellQuote(std::string("w:") + row + "\\r\\n");
  }
  winetest::ConsolePane pane(folder, 80, 10, script);
  for (int i = 0; i < 3000 && !pane.ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(pane.status(), 0);
  // The whole pane, row by row; the cursor stands on the blank bottom row.
  std::vector<std::string> rows;
  const std::string screen = pane.screen();
  for (std::size_t start = 0; start < screen.size();) {
    std::size_t end = screen.find('\n', start);
    if (end == std::string::npos) end = screen.size();
    rows.push_back(screen.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"F", "G", "H", "I", "J", "K", "LLLLLLLL", "M", "N", ""}));
}
#endif

TEST(WindowsRun, WithoutAConsoleTheRunEndsWithStatus1) {
  ScratchFolder folder("wine-no-console");
  layOut(folder, kWindowsBuild + "/brax.exe", {{kSourceDir + "/examples/pnt24.360", "DETECT", "YES"}});
  ProcessResult run = testsupport::runProcess(kWine, {"brax.exe"}, folder.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "No way to get the console handle\r\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(readWholeFile(folder / "OUT1.TXT"), "<missing>");
}

// The report lands in the redirected standard output; the exit status is
// the error number. (Wine passes on only its low 8 bits; Windows carries it
// whole.)
struct WindowsReport {
  int status = -1;
  std::string location;               // empty when the report is malformed
  std::vector<std::string> callers;   // innermost first
};

WindowsReport probeReport(const ScratchFolder& folder, const std::string& probeCase, int number) {
  WindowsReport report;
  ProcessResult run = runInConsole(folder.path(), "fault_probe.exe", probeCase, "> report.txt");
  // Now and then Wine's console refuses a run's first output: the run ends
  // with the report of a failed write (101) before its case is reached. It
  // is made again, at most twice; a failed write of the probe's own comes
  // back each time.
  for (int again = 0; again < 2 && number != 101 && run.status == 101; ++again) {
    run = runInConsole(folder.path(), "fault_probe.exe", probeCase, "> report.txt");
  }
  report.status = run.status;
  std::vector<std::string> lines = logLines(readWholeFile(folder / "report.txt"));
  const std::string head = "Runtime error " + std::to_string(number) + " at 0x";
  if (lines.size() < 3 || lines[0].substr(0, head.size()) != head || !lines.back().empty()) return report;
  const std::string location = lines[0].substr(head.size());
  auto isOffset = [](const std::string& digits) {
    return digits.size() == 8 && digits.find_first_not_of("0123456789ABCDEF") == std::string::npos;
  };
  if (!isOffset(location) || lines[1] != "  0x" + location) return report;
  for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
    if (lines[i].substr(0, 4) != "  0x" || !isOffset(lines[i].substr(4))) return report;
    report.callers.push_back(lines[i].substr(4));
  }
  report.location = location;
  return report;
}

// The routine the MinGW addr2line of the program's processor names for an
// offset.
std::string routineAt(const std::string& program, const std::string& offset) {
  const std::string triplet = winetest::mingwTriplet(program);
  return testsupport::runShell(triplet + "-addr2line -f -e " + shellQuote(program) + " 0x" + offset + " | head -1").out;
}

bool thirtyTwoBit() { return winetest::mingwTriplet(windowsTool("fault_probe")) == "i686-w64-mingw32"; }

TEST(WindowsRun, FaultsEndWithTheReportAndTheErrorNumber) {
  ScratchFolder folder("wine-faults");
  std::filesystem::copy_file(windowsTool("fault_probe"), folder / "fault_probe.exe");
  struct Row {
    const char* probe;
    int number;
  };
  const Row rows[] = {{"float-divide", 200},   {"integer-divide", 200}, {"range", 201},
                      {"stack-overflow", 202}, {"float-overflow", 205}, {"float-invalid", 207},
                      {"add-overflow", 215},   {"access", 216},         {"illegal", 217},
                      {"io-2", 2},             {"io-300", 300}};
  for (const Row& row : rows) {
    if (row.number == 202 && !thirtyTwoBit()) {
      // 64-bit Wine has no room left to deliver a stack overflow: the
      // process ends with Wine's status 1 before any handler runs.
      EXPECT_EQ(runInConsole(folder.path(), "fault_probe.exe", row.probe, "> report.txt").status, 1);
      continue;
    }
    WindowsReport report = probeReport(folder, row.probe, row.number);
    EXPECT_EQ(report.status, row.number & 0xFF) << row.probe;
    EXPECT_NE(report.location, "") << row.probe << ": " << readWholeFile(folder / "report.txt");
    // The case's routine is called by the frame routine: its caller list
    // holds that one at least. (A stack overflow lists 257.)
    EXPECT_GE(report.callers.size(), 1u) << row.probe;
    EXPECT_LE(report.callers.size(), 257u) << row.probe;
  }
  ProcessResult quiet = runInConsole(folder.path(), "fault_probe.exe", "float-quiet", "> report.txt");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(readWholeFile(folder / "report.txt"), "");
}

// The callers of the 64-bit exe come from its unwind tables, those of the
// 32-bit one from the chain of frame pointers: either way a failure twenty
// routines deep lists the twenty return locations and the frame routine,
// and the offsets name the routines for the MinGW addr2line.
TEST(WindowsRun, TheReportListsTheCallersUpToTheFrameRoutine) {
  ScratchFolder folder("wine-callers");
  const std::string probe = folder / "fault_probe.exe";
  std::filesystem::copy_file(windowsTool("fault_probe"), probe);

  WindowsReport check = probeReport(folder, "deep-range", 201);
  ASSERT_NE(check.location, "") << readWholeFile(folder / "report.txt");
  EXPECT_GE(check.callers.size(), 21u);
  EXPECT_LE(check.callers.size(), 22u);
  // A fault at the same depth, in a routine that keeps no frame: the same
  // chain.
  WindowsReport access = probeReport(folder, "deep-access", 216);
  ASSERT_NE(access.location, "") << readWholeFile(folder / "report.txt");
  ASSERT_EQ(access.callers.size(), check.callers.size());
  EXPECT_TRUE(std::equal(check.callers.begin(), check.callers.begin() + 20, access.callers.begin()));
  EXPECT_EQ(access.callers.back(), check.callers.back());
  EXPECT_NE(access.location, check.location);

  EXPECT_NE(routineAt(probe, access.location).find("accessViolation"), std::string::npos);
  EXPECT_NE(routineAt(probe, access.callers.front()).find("nest"), std::string::npos);
  EXPECT_NE(routineAt(probe, access.callers.back()).find("startUp"), std::string::npos);
  EXPECT_NE(routineAt(probe, check.location).find("rangeFails"), std::string::npos)
      << "a failed check is located where the check was called";
  WindowsReport divide = probeReport(folder, "float-divide", 200);
  ASSERT_NE(divide.location, "");
  EXPECT_NE(routineAt(probe, divide.location).find("floatDivide"), std::string::npos);
  ASSERT_EQ(divide.callers.size(), 1u);
  EXPECT_NE(routineAt(probe, divide.callers.front()).find("startUp"), std::string::npos);

  if (!thirtyTwoBit()) return;  // 64-bit Wine delivers no stack overflow (above)
  WindowsReport overflow = probeReport(folder, "stack-overflow", 202);
  ASSERT_EQ(overflow.callers.size(), 257u);
  EXPECT_NE(routineAt(probe, overflow.callers.back()).find("recurse"), std::string::npos);
}

}  // namespace

namespace {

// BRAX.CFG lines as a sysop types them, and ".999" at the turn of the year:
// a TAB separates like a space, a key run into its value sets nothing, and
// January's list is newer than last December's whatever its number.
TEST(WindowsRun, ConfigurationLinesAndTheNewestDayNumberedList) {
  ScratchFolder folder("wine-newest");
  std::filesystem::copy_file(kWindowsBuild + "/brax.exe", folder / "brax.exe");
  writeWholeFile(folder / "BRAX.CFG",
                 "NODELIST3D_1\tpnt24.999\t\r\n"
                 "NODELIST4D_1 \t out.txt \r\n"
                 "LOGFILE=brax.log\r\n"
                 "NODELIST4D_4out.txt\r\n"
                 "LOGFILE\tbrax.log\r\n");
  writeWholeFile(folder / "PNT24.360", "december\r\n");
  writeWholeFile(folder / "PNT24.005", "january\r\n");
  using namespace std::chrono;
  const auto noon = [](year_month_day day) { return file_clock::from_sys(sys_seconds{sys_days{day} + hours{12}}); };
  std::filesystem::last_write_time(folder / "PNT24.360", noon(year{2023} / December / 26));
  std::filesystem::last_write_time(folder / "PNT24.005", noon(year{2024} / January / 5));

  ProcessResult result = runInConsole(folder.path(), "brax.exe");
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(readWholeFile(folder / "OUT.TXT"), "january\r\n\x1A");
  EXPECT_NE(readWholeFile(folder / "BRAX.LOG").find("Datei #1 PNT24.005 zu 100.0% bearbeitet."), std::string::npos);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"BRAX.CFG", "BRAX.LOG", "OUT.TXT", "PNT24.005", "PNT24.360", "brax.exe"}));
}

}  // namespace
