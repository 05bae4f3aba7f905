// brax.exe never loses a list, under Wine: a run killed or stopped by
// Ctrl+C in the middle of a long list leaves the old list or the whole new
// one, a list written in place is finished before a stop, a list that does
// not fit its disk is its slot's event, a held list is present, and a
// program that keeps opening the lists for a moment costs no list.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "point_lists.h"
#include "process_runner.h"
#include "scratch_folder.h"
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
using winetest::windowsTool;

namespace {

namespace fs = std::filesystem;

const std::string kOldOutput = "Boss,2:1/1\r\n,1,the old list,City,Sysop,-Unpublished-,300,\r\n\x1A";

// An output from an earlier run, dated long before its input, put in place
// by a rename so that no reader sees it half written.
void putOldOutput(const std::string& path) {
  const std::string staging = path + ".old";
  writeWholeFile(staging, kOldOutput);
  fs::last_write_time(staging, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 10));
  fs::rename(staging, path);
}

// The BRAX.CFG lines of slot n: IN<n>.TXT to `output`.
std::string slotLines(int n, const std::string& output) {
  const std::string number = std::to_string(n);
  return "NODELIST3D_" + number + " in" + number + ".txt\r\nNODELIST4D_" + number + " " + output +
         "\r\nZONE_" + number + " DETECT\r\nCOMMENTS_" + number + " YES\r\n";
}

// What the Linux build makes of the folder's lists (the same bytes, tested
// elsewhere): the outputs named, in a folder of its own.
std::vector<std::string> convertedByLinux(const ScratchFolder& folder, const std::vector<std::string>& outputs) {
  ScratchFolder linux("wine-safety-linux");
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("IN") || name == "BRAX.CFG") fs::copy_file(entry.path(), linux / name);
  }
  fs::copy_file(kLinuxBrax, linux / "brax");
  ProcessResult run = testsupport::runProcess(linux / "brax", {}, linux.path());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // Linux creates a new list in the spelling BRAX.CFG gives it, brax.exe in
  // upper case: the names are matched case-blind.
  auto sameName = [](std::string a, std::string b) {
    for (char& c : a) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : b) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return a == b;
  };
  std::vector<std::string> converted;
  for (const std::string& output : outputs) {
    std::string found = "<missing>";
    for (const auto& entry : fs::directory_iterator(linux.path())) {
      if (sameName(entry.path().filename().string(), output)) found = readWholeFile(entry.path().string());
    }
    converted.push_back(found);
  }
  return converted;
}

// A new list beside an output, left or still being written, other than
// `known`; "" for none.
std::string besideFile(const std::string& folder, const std::string& known = "") {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    if (path != known && entry.path().filename().string().find(".brax-new") != std::string::npos) return path;
  }
  return "";
}

// Waits for `done`, at most about `seconds`.
template <typename Condition>
bool waitFor(Condition done, int seconds) {
  for (int i = 0; i < seconds * 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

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
  if (!disk.mounted()) GTEST_SKIP() << "no small file system could be mounted (needs root): " << disk.reason();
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
// run ends as stopped, without the End entry.
TEST(WindowsListSafety, AStopWhileTheLastSlotWaitsIsNotLost) {
  ScratchFolder folder("wine-stop-waiting");
  fs::copy_file(kWindowsBuild + "/brax.exe", folder / "brax.exe");
  fs::copy_file(windowsTool("file_holder"), folder / "file_holder.exe");
  fs::copy_file(kSourceDir + "/examples/pnt24.360", folder / "IN1.TXT");
  putOldOutput(folder / "OUT1.TXT");
  writeWholeFile(folder / "BRAX.CFG", "LOGFILE brax.log\r\n" + slotLines(1, "out1.txt"));
  std::thread holder(
      [&] { runShell(shellQuote(kWine) + " file_holder.exe RELEASE OUT1.TXT > held.txt", folder.path()); });
  bool held = waitFor([&] { return readWholeFile(folder / "held.txt").find("held") != std::string::npos; }, 60);
  int status = -1;
  {
    winetest::ConsolePane pane(folder);
    waitFor([&] { return readWholeFile(folder / "BRAX.LOG").find("BRAX Start, ") != std::string::npos; }, 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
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
