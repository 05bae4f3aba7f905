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
    ProcessResult run = runShell(std::string(wait.setUp) +
                                     "\n./brax >/dev/null 2>&1 & pid=$!; (sleep 20; kill -KILL $pid) >/dev/null 2>&1 & "
                                     "dog=$!; " + started + "sleep 0.5; kill -TERM $pid; wait $pid; s=$?; kill $dog; "
                                     "[ -f reader ] && kill $(cat reader); echo $s",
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
