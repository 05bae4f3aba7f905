// A stop signal ends a run promptly, whatever it waits on, with the log
// written out; once the run is complete, a stop changes nothing. Each stop
// lands at a chosen point, never after a delay that may or may not land
// there: the preloaded injector raises the signal itself right after a
// given call on a given file (e2e::stoppingAt) and leaves a mark, or the
// test sends it once /proc shows brax in its write to a pipe. Every test
// checks that its point was reached.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "e2e_support.h"
#include "list_fixture.h"
#include "support/process_runner.h"
#include "support/scratch_folder.h"

namespace {

using listfixture::besideNames;
using listfixture::ListFolder;
using listfixture::longList;
using testsupport::ProcessResult;
using testsupport::readWholeFile;
using testsupport::runShell;
using testsupport::writeWholeFile;

class Stop : public ListFolder {
 protected:
  // ./brax stopped by the injector at `point` with `signal`; `holder`, if
  // any, holds a file from before brax starts until it ends.
  ProcessResult stoppedAt(const std::string& point, const std::string& signal, const std::string& holder = "") {
    std::filesystem::remove(mark());
    const std::string prefix = e2e::stoppingAt(point, signal, mark());
    if (holder.empty()) return runWith(prefix);
    return runShell(e2e::braxWhileHeld(holder, prefix), folder.path());
  }
  bool reached() const { return std::filesystem::exists(mark()); }
  std::string mark() const { return folder / "stop-point-reached"; }
};

// Shell text that waits until process $pid is in a write to out.lst (its
// kernel wait channel is a pipe write, or its system call, as /proc shows
// it, is a write to that file's descriptor: the first needs no right to
// trace it, the second no kernel that names wait channels), 20 seconds at
// most, and then writes the file `blocked`.
std::string untilWritingToOutput() {
  return "i=0; while [ $i -lt 2000 ]; do grep -q pipe_write /proc/$pid/wchan 2>/dev/null && break; fd=; "
         "for f in /proc/$pid/fd/*; do [ \"$(readlink $f)\" = \"$(pwd -P)/out.lst\" ] && fd=${f##*/}; done; "
         "set -- $(cat /proc/$pid/syscall 2>/dev/null); [ -n \"$fd\" ] && [ \"$1\" = " +
         std::to_string(SYS_write) + " ] && [ \"$2\" = 0x$fd ] && break; sleep 0.01; i=$((i+1)); done; "
         "[ $i -lt 2000 ] && echo > blocked; ";
}

// The same for a process of this test and its descriptor `fd`.
bool waitUntilWriting(pid_t pid, int fd) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const std::string proc = "/proc/" + std::to_string(pid);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string channel;
    std::ifstream(proc + "/wchan") >> channel;
    long call = -1;
    std::string descriptor;
    std::ifstream(proc + "/syscall") >> call >> descriptor;
    if (channel.find("pipe_write") != std::string::npos ||
        (call == SYS_write && descriptor == "0x" + std::to_string(fd))) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// brax is stopped by SIGTERM while it waits on something that never ends;
// a watchdog kills it after 20 s, which the status would show (137).
TEST_F(Stop, AStopSignalEndsTheRunWhateverItWaitsOn) {
  const std::string toFifo = "NODELIST3D_1 in.lst\nNODELIST4D_1 out.lst\nLOGFILE BRAX.LOG\n";
  const std::string fromZero = "NODELIST3D_1 /dev/zero\nNODELIST4D_1 out.lst\nLOGFILE BRAX.LOG\n";
  struct Wait {
    const char* what;
    const char* setUp;         // shell commands in the folder before brax starts
    const std::string* config;  // BRAX.CFG, or nullptr when set-up makes it
    bool logOpen;              // the run got as far as opening the log
  };
  const Wait waits[] = {
      // Stopped once brax is seen in its write to the FIFO.
      {"an output FIFO whose reader stalls",
       "mkfifo out.lst; (exec 3<out.lst; exec sleep 60) >/dev/null 2>&1 & echo $! > reader", &toFifo, true},
      // Stopped by the injector after the third read of the device.
      {"an input that is one endless line", "", &fromZero, true},
      {"BRAX.CFG linked to a device", "ln -s /dev/zero BRAX.CFG", nullptr, false},
  };
  for (const Wait& wait : waits) {
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      if (entry.path().filename() != "brax") std::filesystem::remove(entry.path());
    }
    writeWholeFile(folder / "in.lst", longList(1024 * 1024));
    if (wait.config != nullptr) writeWholeFile(folder / "BRAX.CFG", *wait.config);
    const bool fifo = wait.config == &toFifo;
    const std::string brax = fifo ? "./brax" : e2e::stoppingAt("read:3:/dev/zero", "TERM", mark()) + " ./brax";
    const std::string stop = fifo ? untilWritingToOutput() + "kill -TERM $pid; " : "";
    ProcessResult run = runShell(std::string(wait.setUp) + "\n" + brax + " >/dev/null 2>&1 & pid=$!; (sleep 20; " +
                                     "kill -KILL $pid) >/dev/null 2>&1 & dog=$!; " + stop +
                                     "wait $pid; s=$?; kill $dog; [ -f reader ] && kill $(cat reader); echo $s",
                                 folder.path());
    EXPECT_EQ(run.out, "143\n") << wait.what << run.err;
    EXPECT_TRUE(fifo ? std::filesystem::exists(folder / "blocked") : reached())
        << wait.what << ": the stop did not come where it was meant to";
    if (wait.logOpen) {
      std::string log = readWholeFile(folder / "BRAX.LOG");
      EXPECT_NE(log.find("BRAX Start, "), std::string::npos) << wait.what << ": the log is written out";
      EXPECT_EQ(log.back(), '\n') << wait.what;
    }
  }
}

// SIGTERM after the End entry is logged, while brax writes its last words
// (standard output a full pipe, so it is blocked there): the run is
// complete and ends with 0.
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
  const bool blocked = waitUntilWriting(brax, STDOUT_FILENO);
  EXPECT_TRUE(blocked) << "brax never blocked on its full standard output";
  EXPECT_NE(readWholeFile(folder / "BRAX.LOG").find("BRAX Ende, "), std::string::npos)
      << "brax blocked before its End entry";
  kill(brax, SIGTERM);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  pid_t ended = 0;
  while ((ended = waitpid(brax, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    while (read(out[0], junk, sizeof junk) > 0) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (ended == 0) {
    kill(brax, SIGKILL);
    waitpid(brax, &status, 0);
    ADD_FAILURE() << "brax did not end within 30 s of the stop";
  }
  close(out[0]);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  if (WIFEXITED(status)) {
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_TRUE(std::filesystem::exists(folder / "OUT.LST"));
}

// A stop (TERM, INT or HUP) while a list is written beside the old one,
// after its first block reached the new file: the new list is dropped, the
// old list stays, nothing is logged as converted, the run ends with the
// signal's status, and the next slot is not begun.
TEST_F(Stop, AStopWhileAListIsWrittenBesideDropsTheNewList) {
  const std::string list = longList(1024 * 1024);
  writeWholeFile(folder / "in.lst", list);
  writeWholeFile(folder / "BRAX.CFG",
                 "NODELIST3D_1 in.lst\nNODELIST4D_1 OUT.LST\nNODELIST3D_2 in.lst\nNODELIST4D_2 OUT2.LST\n"
                 "LOGFILE BRAX.LOG\n");
  const struct {
    const char* signal;
    const char* status;
  } stops[] = {{"TERM", "143"}, {"INT", "130"}, {"HUP", "129"}};
  for (const auto& stop : stops) {
    std::filesystem::remove(folder / "BRAX.LOG");
    listfixture::writeOldOutput(folder / "OUT.LST");
    ProcessResult run = stoppedAt("write:1:*OUT.LST.brax-new-*", stop.signal);
    EXPECT_TRUE(reached()) << stop.signal << ": no block of the new list was written";
    EXPECT_EQ(std::to_string(run.status), stop.status) << stop.signal << run.out << run.err;
    EXPECT_EQ(readWholeFile(folder / "OUT.LST"), listfixture::kOldOutput) << stop.signal;
    EXPECT_EQ(besideNames(folder.path()), "") << stop.signal << ": the new list was not dropped";
    std::string log = readWholeFile(folder / "BRAX.LOG");
    EXPECT_NE(log.find("BRAX Start, "), std::string::npos) << stop.signal << log;
    EXPECT_EQ(log.find(" bearbeitet."), std::string::npos) << stop.signal << log;
    EXPECT_EQ(log.find("BRAX Ende, "), std::string::npos) << stop.signal << log;
    EXPECT_FALSE(std::filesystem::exists(folder / "OUT2.LST")) << stop.signal << ": the next slot is begun";
  }
}

// A stop once the new list can no longer be dropped, just as it took the
// old one's name: the list is whole and logged as converted, and then the
// run stops, with the signal's status and without the End entry; the next
// slot is not begun.
TEST_F(Stop, AStopDuringTheRenameEndsWithTheListInPlace) {
  const std::string list = longList(256 * 1024);
  const std::string converted = listfixture::convertedAlone(list);
  writeWholeFile(folder / "in.lst", list);
  writeWholeFile(folder / "BRAX.CFG",
                 "NODELIST3D_1 in.lst\nNODELIST4D_1 OUT.LST\nZONE_1 DETECT\nCOMMENTS_1 YES\n"
                 "NODELIST3D_2 in.lst\nNODELIST4D_2 OUT2.LST\nLOGFILE BRAX.LOG\n");
  listfixture::writeOldOutput(folder / "OUT.LST");
  ProcessResult run = stoppedAt("rename:1:*OUT.LST", "TERM");
  EXPECT_TRUE(reached()) << "the list was never renamed";
  EXPECT_EQ(run.status, 143) << run.out << run.err;
  EXPECT_TRUE(readWholeFile(folder / "OUT.LST") == converted) << "the list in place is whole";
  EXPECT_EQ(besideNames(folder.path()), "");
  std::string log = readWholeFile(folder / "BRAX.LOG");
  EXPECT_NE(log.find("BRAX Datei #1 IN.LST zu 100.0% bearbeitet."), std::string::npos) << log;
  EXPECT_EQ(log.find("BRAX Ende, "), std::string::npos) << log;
  EXPECT_FALSE(std::filesystem::exists(folder / "OUT2.LST")) << "the next slot is not begun";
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
        "(" + e2e::lockedUntilDone(row.held) + ") >/dev/null 2>&1 & i=0; while [ ! -e held ] && [ $i -lt 3000 ]; do " +
            "sleep 0.01; i=$((i+1)); done; " +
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

// A stop while the new list waits for its folder's lock (another run holds
// it while it makes its own new list) ends that wait: the lock is not
// taken, so a killed run's leftover beside the list stays for the next run.
// The run ends as stopped, the old list as it was and no new list left
// beside it.
TEST_F(Stop, AStopEndsTheWaitForTheFoldersLock) {
  writeList(longList(4096));
  listfixture::writeOldOutput(folder / "OUT.LST");
  const char leftover[] = "OUT.LST.brax-new-0123456789abcdef";
  writeWholeFile(folder / leftover, "a killed run's new list");
  const std::string here = std::filesystem::canonical(folder.path()).string();
  ProcessResult run = stoppedAt("flock:1:" + here, "TERM", std::string("flock -x . -c '") + e2e::kHoldUntilDone + "'");
  EXPECT_TRUE(reached()) << "brax never waited for the folder's lock";
  EXPECT_EQ(run.status, 143) << run.out << run.err;
  EXPECT_EQ(readWholeFile(folder / "OUT.LST"), listfixture::kOldOutput);
  EXPECT_EQ(readWholeFile(folder / leftover), "a killed run's new list") << "the lock was taken after the stop";
  EXPECT_EQ(besideNames(folder.path()), std::string(leftover) + "\n")
      << "only the leftover: the run's own new list is dropped";
  EXPECT_EQ(readWholeFile(folder / "BRAX.LOG").find("BRAX Ende, "), std::string::npos);
}

// Each log entry reaches the file when it is made: a run killed while it
// writes its second list leaves the entry of its first.
TEST_F(Stop, AKilledRunLeavesTheEntriesOfWhatItDid) {
  writeWholeFile(folder / "small.lst", longList(4096));
  writeWholeFile(folder / "in.lst", longList(1024 * 1024));
  writeWholeFile(folder / "BRAX.CFG",
                 "NODELIST3D_1 small.lst\nNODELIST4D_1 SMALL.OUT\nNODELIST3D_2 in.lst\nNODELIST4D_2 OUT.LST\n"
                 "LOGFILE BRAX.LOG\n");
  ProcessResult run = stoppedAt("write:1:*OUT.LST.brax-new-*", "KILL");
  EXPECT_TRUE(reached()) << "the second list was never written";
  EXPECT_EQ(run.status, 137) << run.err;
  EXPECT_TRUE(std::filesystem::exists(folder / "SMALL.OUT"));
  std::string log = readWholeFile(folder / "BRAX.LOG");
  EXPECT_NE(log.find("BRAX Start, "), std::string::npos) << log;
  EXPECT_NE(log.find("BRAX Datei #1 SMALL.LST zu 100.0% bearbeitet."), std::string::npos) << log;
}

}  // namespace
