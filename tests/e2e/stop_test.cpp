// A stop signal ends a run promptly, whatever it waits on, with the log
// written out; once the run is complete, a stop changes nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "e2e_support.h"
#include "list_fixture.h"
#include "support/process_runner.h"
#include "support/scratch_folder.h"

namespace {

using listfixture::ListFolder;
using listfixture::longList;
using testsupport::ProcessResult;
using testsupport::readWholeFile;
using testsupport::runShell;
using testsupport::writeWholeFile;

class Stop : public ListFolder {};

// Shell text: brax in the background with a watchdog that kills it after
// `watchdogSeconds` (the status would show 137); `untilDue` runs until the
// moment comes, then brax gets `signal`; brax's exit status is printed.
std::string signalBrax(const std::string& untilDue, const std::string& signal, int watchdogSeconds) {
  return "./brax >/dev/null 2>&1 & pid=$!; (sleep " + std::to_string(watchdogSeconds) +
         "; kill -KILL $pid) >/dev/null 2>&1 & dog=$!; " + untilDue + " kill -" + signal +
         " $pid; wait $pid; s=$?; kill $dog; echo $s";
}

struct Wait {
  const char* what;
  const char* setUp;   // shell commands in the folder before brax starts
  const char* config;  // BRAX.CFG, or nullptr when set-up makes it
  bool logOpen;        // the run got as far as opening the log
};

// brax is stopped by SIGTERM while it waits; a watchdog kills it after 20 s,
// which the status would show (137).
TEST_F(Stop, AStopSignalEndsTheRunWhateverItWaitsOn) {
  const Wait waits[] = {
      {"an output FIFO whose reader stalls", "mkfifo out.lst; (exec 3<out.lst; exec sleep 30) >/dev/null 2>&1 & echo $! > reader",
       "NODELIST3D_1 in.lst\nNODELIST4D_1 out.lst\nLOGFILE BRAX.LOG\n", true},
      {"an input that is one endless line", "", "NODELIST3D_1 /dev/zero\nNODELIST4D_1 out.lst\nLOGFILE BRAX.LOG\n",
       true},
      {"BRAX.CFG linked to a device", "ln -s /dev/zero BRAX.CFG", nullptr, false},
  };
  for (const Wait& wait : waits) {
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      if (entry.path().filename() != "brax") std::filesystem::remove(entry.path());
    }
    writeWholeFile(folder / "in.lst", longList(1024 * 1024));
    if (wait.config != nullptr) writeWholeFile(folder / "BRAX.CFG", wait.config);
    // Where brax opens a log, the stop waits until it exists, so a slow
    // start on a busy machine is not taken for a stop before the run.
    const std::string started =
        wait.logOpen ? "i=0; while [ ! -e BRAX.LOG ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done; " : "";
    ProcessResult run = runShell(std::string(wait.setUp) + "\n" + signalBrax(started + "sleep 0.5;", "TERM", 20) +
                                     "; [ -f reader ] && kill $(cat reader)",
                                 folder.path());
    EXPECT_EQ(run.out, "143\n") << wait.what << run.err;
    if (wait.logOpen) {
      std::string log = readWholeFile(folder / "BRAX.LOG");
      EXPECT_NE(log.find("BRAX Start, "), std::string::npos) << wait.what << ": the log is written out";
      EXPECT_EQ(log.back(), '\n') << wait.what;
    }
  }
}

// SIGTERM after the End entry is logged, while brax writes its last words
// (standard output a full pipe, so it waits there): the run is complete
// and ends with 0.
TEST_F(Stop, AStopAfterTheRunIsCompleteChangesNothing) {
  writeList(longList(4096));
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  fcntl(out[1], F_SETPIPE_SZ, 4096);
  fcntl(out[1], F_SETFL, O_NONBLOCK);
  char junk[512] = {};
  while (write(out[1], junk, sizeof junk) > 0) {
  }
  fcntl(out[1], F_SETFL, 0);
  pid_t brax = fork();
  if (brax == 0) {
    dup2(out[1], STDOUT_FILENO);
    setsid();
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    execl("./brax", "brax", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (readWholeFile(folder / "BRAX.LOG").find("BRAX Ende, ") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(brax, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  while (read(out[0], junk, sizeof junk) > 0) {
  }
  close(out[0]);
  int status = 0;
  waitpid(brax, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  if (WIFEXITED(status)) {
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_TRUE(std::filesystem::exists(folder / "OUT.LST"));
}

}  // namespace

namespace {

// A list written in place (it has a second link) is never left cut by a
// stop, whatever its input: its new list goes into a private file first,
// and a stop while that is written leaves the list as it was (a device
// input such as /dev/zero may never end); a stop that comes once the
// finished list is being copied into it waits until the list is whole and
// logged. The run then stops, with the signal's status and without the End
// entry; the next slot is not begun. Each stop lands at a chosen call.
TEST_F(Stop, AListWrittenInPlaceIsNeverLeftCutByAStop) {
  struct Case {
    const char* what;
    const char* input;
    const char* stopAt;  // the call the stop lands on
    bool copied;         // the stop came while the finished list was copied
  };
  const Case cases[] = {
      {"a disk input, stopped while it is converted", "in.lst", "write:SIGTERM:2", false},
      {"a device input, stopped while it is converted", "/dev/zero", "read:SIGTERM:30", false},
      {"a disk input, stopped as the finished list is copied", "in.lst", "fallocate:SIGTERM:1", true},
      {"a device input, stopped as the finished list is copied", "/dev/null", "fallocate:SIGTERM:1", true},
  };
  const std::string list = longList(1024 * 1024);
  writeWholeFile(folder / "in.lst", list);
  for (const Case& row : cases) {
    const std::string converted = listfixture::convertedAlone(row.input == std::string("in.lst") ? list : "");
    std::filesystem::remove(folder / "BRAX.LOG");
    std::filesystem::remove(folder / "second-name");
    writeWholeFile(folder / "BRAX.CFG", std::string("NODELIST3D_1 ") + row.input +
                                            "\nNODELIST4D_1 OUT.LST\nZONE_1 DETECT\nCOMMENTS_1 YES\n"
                                            "NODELIST3D_2 in.lst\nNODELIST4D_2 OUT2.LST\nLOGFILE BRAX.LOG\n");
    listfixture::writeOldOutput(folder / "OUT.LST");
    ASSERT_EQ(link((folder / "OUT.LST").c_str(), (folder / "second-name").c_str()), 0);
    ProcessResult run = runWith(injecting(row.stopAt));
    EXPECT_EQ(run.status, 143) << row.what << run.out;
    const std::string expected = row.copied ? converted : listfixture::kOldOutput;
    EXPECT_TRUE(readWholeFile(folder / "OUT.LST") == expected) << row.what << ": the list is whole";
    EXPECT_TRUE(readWholeFile(folder / "second-name") == expected) << row.what;
    std::string log = readWholeFile(folder / "BRAX.LOG");
    EXPECT_EQ(log.find("BRAX Datei #1 ") != std::string::npos, row.copied) << row.what << log;
    EXPECT_EQ(log.find("BRAX Ende, "), std::string::npos) << row.what << log;
    EXPECT_FALSE(std::filesystem::exists(folder / "OUT2.LST")) << row.what << ": the next slot is not begun";
    EXPECT_EQ(listfixture::besideNames(folder.path()), "") << row.what;
  }
}

// A stop that comes while a slot waits out a file another program holds
// (it lands at the first pause of that wait) ends the run there, as a stop
// does anywhere: the signal's status, the log written out, no End entry,
// and no event logged or shown whose cause was the stop and not the file
// (the held file would have been had a moment later). Several stop signals
// end the run by the first.
TEST_F(Stop, AStopWhileAFileIsWaitedOutEndsTheRunThere) {
  struct Case {
    const char* what;
    const char* held;
    const char* signals;
    const char* status;
  };
  const Case cases[] = {
      {"the old output", "OUT.LST", "SIGTERM", "143\n"},
      {"the input", "in.lst", "SIGTERM", "143\n"},
      {"BRAX.CFG", "BRAX.CFG", "SIGTERM", "143\n"},
      {"the log", "BRAX.LOG", "SIGHUP", "129\n"},
      {"the old output, two signals", "OUT.LST", "SIGINT+SIGTERM", "130\n"},
      {"the old output, two signals the other way", "OUT.LST", "SIGTERM+SIGINT", "143\n"},
  };
  for (const Case& row : cases) {
    std::filesystem::remove(folder / "BRAX.LOG");
    std::filesystem::remove(folder / "done");
    std::filesystem::remove(folder / "held");
    writeList(longList(4096));
    listfixture::writeOldOutput(folder / "OUT.LST");
    writeWholeFile(folder / "BRAX.LOG", "an earlier run\r\n");
    ProcessResult run = runShell(
        "(" + e2e::lockedUntilDone(row.held) + ") >/dev/null 2>&1 & while [ ! -e held ]; do sleep 0.01; done; " +
            injecting(std::string("nanosleep:") + row.signals + ":1") + " ./brax >out 2>&1; s=$?; echo > done; wait; echo $s",
        folder.path());
    EXPECT_EQ(run.out, row.status) << row.what << run.err;
    std::string log = readWholeFile(folder / "BRAX.LOG");
    std::string shown = readWholeFile(folder / "out");
    for (const char* text : {"kann nicht erzeugt werden", "nicht gefunden"}) {
      EXPECT_EQ(log.find(text), std::string::npos) << row.what << ": " << log;
      EXPECT_EQ(shown.find(text), std::string::npos) << row.what << ": " << shown;
    }
    EXPECT_EQ(log.find("BRAX Ende, "), std::string::npos) << row.what << log;
    // The inputs are measured while BRAX.CFG is read, before the log opens.
    bool logOpen = std::string(row.held) == "OUT.LST";
    EXPECT_EQ(log.find("BRAX Start, ") != std::string::npos, logOpen) << row.what << log;
    EXPECT_EQ(readWholeFile(folder / "OUT.LST"), listfixture::kOldOutput) << row.what;
    EXPECT_EQ(listfixture::besideNames(folder.path()), "") << row.what;
  }
}

// A stop while the new list waits for its folder's lock (another run
// holds it while it makes its own new list) ends that wait at once: a lock
// that comes free after the stop is not taken, so a killed run's leftover
// beside the list stays for the next run. The run ends as stopped, the old
// list as it was and no new list left beside it.
TEST_F(Stop, AStopEndsTheWaitForTheFoldersLock) {
  writeList(longList(4096));
  listfixture::writeOldOutput(folder / "OUT.LST");
  const char leftover[] = "OUT.LST.brax-new-0123456789abcdef";
  writeWholeFile(folder / leftover, "a killed run's new list");
  ProcessResult run = runShell(
      "(flock -x . -c 'echo > held; while [ ! -e free ]; do sleep 0.01; done') >/dev/null 2>&1 & "
      "while [ ! -e held ]; do sleep 0.01; done; ./brax >/dev/null 2>&1 & pid=$!; "
      "while ! grep -q 'BRAX Start' BRAX.LOG 2>/dev/null; do sleep 0.01; done; sleep 0.3; kill -TERM $pid; "
      "sleep 0.6; echo > free; wait $pid; s=$?; wait; echo $s",
      folder.path());
  EXPECT_EQ(run.out, "143\n") << run.err;
  EXPECT_EQ(readWholeFile(folder / "OUT.LST"), listfixture::kOldOutput);
  EXPECT_EQ(readWholeFile(folder / leftover), "a killed run's new list") << "the lock was not taken after the stop";
  int beside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    beside += entry.path().filename().string().rfind("OUT.LST.brax-new-", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(beside, 1) << "only the leftover: the run's own new list is dropped";
  EXPECT_EQ(readWholeFile(folder / "BRAX.LOG").find("BRAX Ende, "), std::string::npos);
}

// Each log entry reaches the file when it is made: a run killed while it
// converts its second list leaves the entry of its first.
TEST_F(Stop, AKilledRunLeavesTheEntriesOfWhatItDid) {
  writeWholeFile(folder / "small.lst", longList(4096));
  writeWholeFile(folder / "in.lst", longList(48 * 1024 * 1024));
  writeWholeFile(folder / "BRAX.CFG",
                 "NODELIST3D_1 small.lst\nNODELIST4D_1 SMALL.OUT\nNODELIST3D_2 in.lst\nNODELIST4D_2 OUT.LST\n"
                 "LOGFILE BRAX.LOG\n");
  ProcessResult run =
      runShell(signalBrax("while ! ls | grep -q '^OUT.LST.brax-new-'; do sleep 0.001; done;", "KILL", 60), folder.path());
  EXPECT_EQ(run.out, "137\n") << run.err;
  EXPECT_TRUE(std::filesystem::exists(folder / "SMALL.OUT"));
  std::string log = readWholeFile(folder / "BRAX.LOG");
  EXPECT_NE(log.find("BRAX Start, "), std::string::npos) << log;
  EXPECT_NE(log.find("BRAX Datei #1 SMALL.LST zu 100.0% bearbeitet."), std::string::npos) << log;
}

}  // namespace
