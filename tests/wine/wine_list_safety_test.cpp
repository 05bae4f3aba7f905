// brax.exe never loses a list, under Wine: a run killed or stopped by
// Ctrl+C in the middle of a long list leaves the old list or the whole new
// one, runs killed at every step of replacing a list never leave the name
// without a whole list, not even for a moment, a list written in place is
// finished before a stop, a list that does not fit its disk is its slot's event, a held list
// is present, and a program that keeps opening the lists for a moment costs
// no list.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "call_counts.h"
#include "point_lists.h"
#include "process_runner.h"
#include "scratch_folder.h"
#include "set_up_or_fail.h"
#include "wine_support.h"

using testsupport::longList;
using testsupport::ProcessResult;
using testsupport::readWholeFile;
using testsupport::runShell;
using testsupport::ScratchFolder;
using testsupport::shellQuote;
using testsupport::writeWholeFile;
using winetest::kLinuxBrax;
using winetest::kSourceDir;
using winetest::kWindowsBuild;
using winetest::kWine;
using winetest::logLines;
using winetest::runInConsole;
using winetest::besideFile;
using winetest::convertedByLinux;
using winetest::kOldOutput;
using winetest::putOldOutput;
using winetest::slotLines;
using winetest::waitFor;
using winetest::windowsTool;

namespace {

namespace fs = std::filesystem;

// The 2-second step of the file's last-write time.
long long twoSecondStep(const std::string& path) {
  auto time = fs::last_write_time(path);
  return std::chrono::floor<std::chrono::duration<long long, std::ratio<2>>>(time.time_since_epoch()).count();
}

#ifdef BRAX_TMUX
// Ctrl+C and SIGKILL of the Wine process, each in the middle of a long list
// as soon as its new list is being written: the old list stays or the whole
// new one is in place, never a part. After Ctrl+C the run has written out
// its log and removed what it made beside the list; after a kill the next
// run removes it. The next complete run converts and leaves nothing beside.
TEST(WindowsListSafety, StoppedAndKilledRunsLeaveAWholeListAndTheNextRunConverts) {
  ScratchFolder folder("wine-stopped");
  fs::copy_file(kWindowsBuild + "/brax.exe", folder / "brax.exe");
  fs::copy_file(kSourceDir + "/examples/pnt24.360", folder / "IN1.TXT");
  const std::string list = longList(48 * 1024 * 1024);
  writeWholeFile(folder / "IN2.TXT", list);
  writeWholeFile(folder / "BRAX.CFG", "LOGFILE brax.log\r\n" + slotLines(1, "out1.txt") + slotLines(2, "out2.txt"));
  const std::vector<std::string> converted = convertedByLinux(folder, {"OUT1.TXT", "OUT2.TXT"});
  // Windows ends a process stopped by Ctrl+C with STATUS_CONTROL_C_EXIT;
  // Wine passes on its low 8 bits.
  constexpr int kControlCExit = 0xC000013A & 0xFF;

  struct Round {
    const char* label;
    bool ctrlC;
  };
  for (Round round : {Round{"Ctrl+C", true}, Round{"SIGKILL", false}, Round{"Ctrl+C again", true}}) {
    putOldOutput(folder / "OUT2.TXT");
    fs::remove(folder / "status");
    fs::remove(folder / "BRAX.LOG");
    // A killed run's new list stays until this run removes it.
    const std::string leftover = besideFile(folder.path());
    winetest::ConsolePane pane(folder);
    // Stop once a good part of the new list is written; a run that ends
    // first must have left a whole list all the same.
    bool midList = waitFor(
        [&] {
          std::string beside = besideFile(folder.path(), leftover);
          std::error_code error;
          return pane.ended() || (!beside.empty() && fs::file_size(beside, error) > 4 * 1024 * 1024 && !error);
        },
        120);
    ASSERT_TRUE(midList) << round.label << ": the run never began its list";
    if (round.ctrlC) {
      pane.pressCtrlC();
    } else {
      pane.kill();
    }
    ASSERT_TRUE(waitFor([&] { return pane.ended(); }, 60)) << round.label << ": the run did not end";

    const std::string after = readWholeFile(folder / "OUT2.TXT");
    EXPECT_TRUE(after == kOldOutput || after == converted[1]) << round.label << ": a part of a list";
    EXPECT_TRUE(readWholeFile(folder / "IN2.TXT") == list) << round.label;
    EXPECT_EQ(readWholeFile(folder / "OUT1.TXT"), converted[0]) << round.label;
    // A run that kept the old list was stopped; one that put the new list
    // in place may have been stopped after that.
    const int stopped = round.ctrlC ? kControlCExit : 128 + 9;
    if (after == kOldOutput) {
      EXPECT_EQ(pane.status(), stopped) << round.label;
    } else {
      EXPECT_TRUE(pane.status() == stopped || pane.status() == 0) << round.label << ": " << pane.status();
    }
    if (round.ctrlC) {
      EXPECT_EQ(besideFile(folder.path()), "") << round.label;
      // The log holds the whole of the run up to the stop: the start and
      // slot 1, every entry ended.
      const std::string log = readWholeFile(folder / "BRAX.LOG");
      const std::vector<std::string> lines = logLines(log);
      auto start = std::find_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.starts_with("> BRAX Start, "); });
      ASSERT_NE(start, lines.end()) << round.label << ": " << log;
      ASSERT_NE(start + 1, lines.end()) << round.label << ": " << log;
      EXPECT_TRUE(start[1].starts_with("* BRAX Datei #1 IN1.TXT ")) << round.label << ": " << log;
      EXPECT_TRUE(log.ends_with("\r\n")) << round.label << ": a cut entry: " << log;
    }
  }

  ProcessResult complete = runInConsole(folder.path(), "brax.exe");
  EXPECT_EQ(complete.status, 0) << complete.out;
  EXPECT_TRUE(readWholeFile(folder / "OUT2.TXT") == converted[1]);
  EXPECT_EQ(twoSecondStep(folder / "OUT2.TXT"), twoSecondStep(folder / "IN2.TXT")) << "the input's time";
  EXPECT_EQ(besideFile(folder.path()), "");
}
#endif

// brax.exe killed (SIGKILL to the Wine process) at every step of replacing
// a long list, while a reader keeps opening the list by its name: every
// open finds the old list or the whole new one, never no list and never a
// part, and so does every look after a kill. Each kill comes at a chosen
// call: brax_sweep.exe's injector holds the run right after it and says so
// (BRAX_STOP), and the test then kills it. The next complete run converts
// and leaves nothing beside.
TEST(WindowsListSafety, KilledRunsNeverLeaveTheNameWithoutAWholeList) {
  ScratchFolder folder("wine-killed");
  fs::copy_file(windowsTool("brax_sweep"), folder / "brax.exe");
  writeWholeFile(folder / "IN1.TXT", longList(8 * 1024 * 1024));
  writeWholeFile(folder / "BRAX.CFG", slotLines(1, "out1.txt"));
  const std::string converted = convertedByLinux(folder, {"OUT1.TXT"})[0];
  const std::string output = folder / "OUT1.TXT";
  putOldOutput(output);
  std::atomic<bool> running{true};
  std::atomic<int> opens{0};
  std::atomic<int> missing{0};
  std::atomic<int> broken{0};
  std::thread reader([&] {
    while (running) {
      // Mostly just the open, so the name is looked at often; now and then
      // the whole list.
      int descriptor = ::open(output.c_str(), O_RDONLY | O_CLOEXEC);
      if (descriptor < 0) {
        ++missing;
        continue;
      }
      ::close(descriptor);
      if (++opens % 16 == 0) {
        const std::string seen = readWholeFile(output);
        if (seen != kOldOutput && seen != converted) ++broken;
      }
    }
  });
  // A whole run, its calls counted; it puts the new list in place under the
  // reader's eyes too.
  ScratchFolder counts("wine-killed-counts");
  const std::string inConsole = " script -qec " + shellQuote(shellQuote(kWine) + " brax.exe") + " /dev/null";
  EXPECT_EQ(runShell("BRAX_FAULT_COUNTS=" + shellQuote("Z:" + (counts / "counts.txt")) + inConsole, folder.path()).status,
            0);
  EXPECT_TRUE(readWholeFile(output) == converted);
  putOldOutput(output);
  const std::map<std::string, long> calls = testsupport::readCallCounts(counts / "counts.txt");
  ASSERT_GT(calls.at("WriteFile"), 8) << "the list was not written in blocks";

  // Every step of the replacement: the new list made, its blocks written
  // (first, a quarter, half, the last), its time set, flushed, renamed,
  // closed.
  std::vector<std::string> points;
  auto every = [&](const std::string& call) {
    for (long k = 1; k <= calls.at(call); ++k) points.push_back(call + ":" + std::to_string(k));
  };
  every("CreateFileW");
  const long writes = calls.at("WriteFile");
  for (long k : {1L, writes / 4, writes / 2, writes - 1, writes}) points.push_back("WriteFile:" + std::to_string(k));
  every("SetFileTime");
  every("FlushFileBuffers");
  every("SetFileInformationByHandle");
  every("CloseHandle");
  int replaced = 0;
  for (const std::string& point : points) {
    fs::remove(folder / "wine.pid");
    fs::remove(folder / "reached");
    const std::string wine = "sh -c " + shellQuote("echo $$ > wine.pid; exec " + shellQuote(kWine) + " brax.exe");
    runShell("BRAX_STOP=" + point + " BRAX_STOP_MARK=" + shellQuote("Z:" + (folder / "reached")) + " script -qec " +
                 shellQuote(wine) + " /dev/null >/dev/null 2>&1 & run=$!; i=0; "
                 "while [ ! -e reached ] && [ $i -lt 6000 ]; do sleep 0.01; i=$((i+1)); done; "
                 "kill -KILL $(cat wine.pid); wait $run",
             folder.path());
    EXPECT_TRUE(fs::exists(folder / "reached")) << point << " was never reached";
    const std::string after = readWholeFile(output);
    EXPECT_TRUE(after == kOldOutput || after == converted)
        << "killed after " << point << ": " << (after == "<missing>" ? "no list" : "a part of a list");
    if (after == converted) {
      ++replaced;
      putOldOutput(output);
    }
  }
  std::cout << points.size() << " kills at chosen calls, " << replaced << " after the new list was in place\n";
  // The next complete run, watched too.
  ProcessResult complete = runInConsole(folder.path(), "brax.exe");
  running = false;
  reader.join();
  EXPECT_EQ(missing, 0) << "of " << opens << " opens, some found no list";
  EXPECT_EQ(broken, 0) << "a reader saw a part of a list";
  EXPECT_LT(replaced, static_cast<int>(points.size())) << "no kill came in the middle of the list";
  EXPECT_EQ(complete.status, 0) << complete.out;
  EXPECT_TRUE(readWholeFile(output) == converted);
  EXPECT_EQ(besideFile(folder.path()), "");
}

// A mounted file system of its own for the outputs, unmounted however the
// test ends.
class SmallDisk {
 public:
  SmallDisk(const std::string& where, const char* size) : where_(where) {
    fs::create_directory(where);
    ProcessResult mount = runShell("mount -t tmpfs -o size=" + std::string(size) + " brax-full " + shellQuote(where));
    mounted_ = mount.status == 0;
    reason_ = mount.err;
  }
  ~SmallDisk() {
    if (mounted_) runShell("umount " + shellQuote(where_));
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }
  unsigned long long freeBytes() const {
    struct statvfs info {};
    if (statvfs(where_.c_str(), &info) != 0) return 0;
    return static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
  }

 private:
  std::string where_;
  bool mounted_ = false;
  std::string reason_;
};

// A list that does not fit the output's disk is dropped: the old list
// stays, nothing is left beside it, the slot ends in its event and the next
// slot converts; the log, on that disk too, keeps every entry.
TEST(WindowsListSafety, AListThatDoesNotFitIsItsSlotsEvent) {
  ScratchFolder folder("wine-full");
  SmallDisk disk(folder / "out", "4m");
  if (!disk.mounted()) BRAX_CANNOT_SET_UP("no small file system could be mounted (needs root): " << disk.reason());
  fs::copy_file(kWindowsBuild + "/brax.exe", folder / "brax.exe");
  writeWholeFile(folder / "IN1.TXT", longList(8 * 1024 * 1024));
  fs::copy_file(kSourceDir + "/examples/pnt24.360", folder / "IN2.TXT");
  writeWholeFile(folder / "BRAX.CFG",
                 "LOGFILE out\\brax.log\r\n" + slotLines(1, "out\\out1.txt") + slotLines(2, "out\\out2.txt"));
  putOldOutput(folder / "out/OUT1.TXT");

  ProcessResult run = runInConsole(folder.path(), "brax.exe");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("  ! Datei #1 OUT\\OUT1.TXT kann nicht erzeugt werden."), std::string::npos) << run.out;
  EXPECT_EQ(readWholeFile(folder / "out/OUT1.TXT"), kOldOutput);
  EXPECT_EQ(besideFile(folder / "out"), "");
  const std::vector<std::string> log = logLines(readWholeFile(folder / "out/BRAX.LOG"));
  for (const char* entry : {"! BRAX Datei #1 OUT\\OUT1.TXT kann nicht erzeugt werden.",
                            "* BRAX Datei #2 IN2.TXT zu 100.0% bearbeitet."}) {
    EXPECT_NE(std::find(log.begin(), log.end(), entry), log.end()) << entry << "\n" << run.out;
  }
  EXPECT_TRUE(log.back().starts_with("> BRAX Ende, ")) << run.out;
}

// The newest day-numbered list, held by another program, is still the
// newest: its slot ends in the held list's event, and the list before it is
// not converted in its place.
TEST(WindowsListSafety, AHeldNewestListIsPresentNotMissing) {
  ScratchFolder folder("wine-held-newest");
  fs::copy_file(kWindowsBuild + "/brax.exe", folder / "brax.exe");
  fs::copy_file(windowsTool("file_holder"), folder / "file_holder.exe");
  fs::copy_file(kSourceDir + "/examples/pnt24.360", folder / "PNT.364");
  fs::copy_file(kSourceDir + "/examples/pnt24.360", folder / "PNT.365");
  writeWholeFile(folder / "BRAX.CFG", "LOGFILE brax.log\r\nNODELIST3D_1 pnt.999\r\nNODELIST4D_1 out1.txt\r\n");
  std::thread holder(
      [&] { runShell(shellQuote(kWine) + " file_holder.exe RELEASE PNT.365 > held.txt", folder.path()); });
  bool held = waitFor([&] { return readWholeFile(folder / "held.txt").find("held") != std::string::npos; }, 60);
  ProcessResult run = runInConsole(folder.path(), "brax.exe");
  writeWholeFile(folder / "RELEASE", "");
  holder.join();

  ASSERT_TRUE(held) << "the holder never held";
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("  ? Datei #1 PNT.365 nicht gefunden."), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(folder / "OUT1.TXT")) << "PNT.364 converted in its place";
}

#ifdef BRAX_TMUX
constexpr int kControlCStatus = 0xC000013A & 0xFF;

// Ctrl+C while the last slot waits out an output another program holds: the
// run ends as stopped there, without the End entry and without the slot's
// event (the stop ended the wait, not the holder). The key is pressed while
// the run waits: brax_sweep.exe's injector holds the run right after its
// first open of the held list failed, until the Ctrl+C reached brax's
// handler.
TEST(WindowsListSafety, AStopWhileTheLastSlotWaitsIsNotLost) {
  ScratchFolder folder("wine-stop-waiting");
  fs::copy_file(windowsTool("brax_sweep"), folder / "brax.exe");
  fs::copy_file(windowsTool("file_holder"), folder / "file_holder.exe");
  fs::copy_file(kSourceDir + "/examples/pnt24.360", folder / "IN1.TXT");
  putOldOutput(folder / "OUT1.TXT");
  writeWholeFile(folder / "BRAX.CFG", "LOGFILE brax.log\r\n" + slotLines(1, "out1.txt"));
  std::thread holder(
      [&] { runShell(shellQuote(kWine) + " file_holder.exe RELEASE OUT1.TXT > held.txt", folder.path()); });
  bool held = waitFor([&] { return readWholeFile(folder / "held.txt").find("held") != std::string::npos; }, 60);
  int status = -1;
  {
    winetest::ConsolePane pane(folder, 100, 30, "brax.exe",
                               "BRAX_STOP=CreateFileA:1:OUT1.TXT BRAX_STOP_MARK=" + shellQuote("Z:" + (folder / "reached")));
    EXPECT_TRUE(waitFor([&] { return fs::exists(folder / "reached"); }, 60)) << "the run never tried the held list";
    pane.pressCtrlC();
    EXPECT_TRUE(waitFor([&] { return pane.ended(); }, 60));
    status = pane.status();
  }
  writeWholeFile(folder / "RELEASE", "");
  holder.join();

  ASSERT_TRUE(held) << "the holder never held";
  EXPECT_EQ(status, kControlCStatus);
  const std::string log = readWholeFile(folder / "BRAX.LOG");
  EXPECT_NE(log.find("BRAX Start, "), std::string::npos) << log;
  EXPECT_EQ(log.find("BRAX Ende, "), std::string::npos) << log;
  EXPECT_EQ(log.find("kann nicht erzeugt werden"), std::string::npos) << log;
  EXPECT_EQ(readWholeFile(folder / "OUT1.TXT"), kOldOutput);
}

// Ctrl+C while a list written in place (it has a second name) is written:
// the list is finished, both names hold the whole new list, its conversion
// is logged, and then the run stops; the next slot is not begun.
TEST(WindowsListSafety, AListWrittenInPlaceIsFinishedBeforeTheRunStops) {
  ScratchFolder folder("wine-stop-in-place");
  fs::copy_file(kWindowsBuild + "/brax.exe", folder / "brax.exe");
  writeWholeFile(folder / "IN1.TXT", longList(48 * 1024 * 1024));
  fs::copy_file(kSourceDir + "/examples/pnt24.360", folder / "IN2.TXT");
  writeWholeFile(folder / "BRAX.CFG", "LOGFILE brax.log\r\n" + slotLines(1, "out1.txt") + slotLines(2, "out2.txt"));
  const std::vector<std::string> converted = convertedByLinux(folder, {"OUT1.TXT"});
  putOldOutput(folder / "OUT1.TXT");
  fs::create_hard_link(folder / "OUT1.TXT", folder / "second.txt");
  int status = -1;
  {
    winetest::ConsolePane pane(folder);
    bool midList = waitFor(
        [&] {
          std::error_code error;
          return pane.ended() || fs::file_size(folder / "second.txt", error) > 4 * 1024 * 1024;
        },
        120);
    ASSERT_TRUE(midList) << "the run never began its list";
    pane.pressCtrlC();
    EXPECT_TRUE(waitFor([&] { return pane.ended(); }, 60));
    status = pane.status();
  }
  EXPECT_EQ(status, kControlCStatus);
  EXPECT_TRUE(readWholeFile(folder / "OUT1.TXT") == converted[0]) << "the list written in place is whole";
  EXPECT_TRUE(readWholeFile(folder / "second.txt") == converted[0]);
  const std::string log = readWholeFile(folder / "BRAX.LOG");
  EXPECT_NE(log.find("BRAX Datei #1 IN1.TXT zu 100.0% bearbeitet."), std::string::npos) << log;
  EXPECT_EQ(log.find("BRAX Ende, "), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(folder / "OUT2.TXT")) << "the next slot is not begun";
}
#endif

// Another Windows program opens every list for a few milliseconds over and
// over (a virus scanner, an indexer, a backup agent) while nine lists are
// converted over their old outputs: each brief hold is waited out, and every
// list is converted.
TEST(WindowsListSafety, AProgramOpeningTheListsOverAndOverCostsNoList) {
  ScratchFolder folder("wine-opened");
  fs::copy_file(kWindowsBuild + "/brax.exe", folder / "brax.exe");
  fs::copy_file(windowsTool("file_opener"), folder / "file_opener.exe");
  std::string config = "LOGFILE brax.log\r\n";
  std::string names;
  std::vector<std::string> outputs;
  for (int n = 1; n <= 9; ++n) {
    const std::string number = std::to_string(n);
    writeWholeFile(folder / ("IN" + number + ".TXT"), longList(static_cast<std::size_t>(n) * 256 * 1024));
    putOldOutput(folder / ("OUT" + number + ".TXT"));
    config += slotLines(n, "out" + number + ".txt");
    names += " IN" + number + ".TXT OUT" + number + ".TXT";
    outputs.push_back("OUT" + number + ".TXT");
  }
  writeWholeFile(folder / "BRAX.CFG", config);
  const std::vector<std::string> converted = convertedByLinux(folder, outputs);

  std::thread opener([&] {
    runShell(shellQuote(kWine) + " file_opener.exe STOP" + names + " > opened.txt", folder.path());
  });
  bool opening = waitFor([&] { return readWholeFile(folder / "opened.txt").starts_with("opening"); }, 60);
  ProcessResult run = runInConsole(folder.path(), "brax.exe");
  writeWholeFile(folder / "STOP", "");
  opener.join();

  ASSERT_TRUE(opening) << "the opener never began";
  const std::string opened = readWholeFile(folder / "opened.txt");
  EXPECT_GT(std::stol(opened.substr(opened.find('\n') + 1)), 0) << "the opener never held a list";
  EXPECT_EQ(run.status, 0) << run.out;
  const std::vector<std::string> log = logLines(readWholeFile(folder / "BRAX.LOG"));
  for (int n = 1; n <= 9; ++n) {
    const std::string number = std::to_string(n);
    const std::string entry = "* BRAX Datei #" + number + " IN" + number + ".TXT zu 100.0% bearbeitet.";
    EXPECT_NE(std::find(log.begin(), log.end(), entry), log.end()) << entry << "\n" << run.out;
    EXPECT_TRUE(readWholeFile(folder / outputs[static_cast<std::size_t>(n - 1)]) ==
                converted[static_cast<std::size_t>(n - 1)])
        << n;
  }
  EXPECT_EQ(besideFile(folder.path()), "");
}

}  // namespace
