// No list is ever lost: lists that other programs hold or write, runs that
// are killed or stopped, outputs replaced only when whole, failures that
// end with their report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "brax_folder.h"
#include "e2e_support.h"
#include "support/process_runner.h"
#include "support/scratch_folder.h"

namespace {

using testsupport::ProcessResult;
using testsupport::readWholeFile;
using testsupport::runShell;
using testsupport::shellQuote;
using testsupport::writeWholeFile;

// A 3D list of about `bytes` bytes: Zone, Host and point records.
std::string longList(std::size_t bytes) {
  std::string list = "Zone,2,Europe,Bonn,Koordinator,-Unpublished-,300,\r\n";
  for (int host = 1; list.size() < bytes; ++host) {
    list += "Host," + std::to_string(20000 + host) + ",2:" + std::to_string(host) +
            "/7,City,Boss,-Unpublished-,300,\r\n";
    for (int point = 1; point <= 40; ++point) {
      list += "," + std::to_string(point) + ",Point_" + std::to_string(point) +
              ",City,Sysop,-Unpublished-,300,MO\r\n";
    }
  }
  return list + "\x1A";
}

const std::string kConfig =
    "NODELIST3D_1 in.lst\nNODELIST4D_1 OUT.LST\nZONE_1 DETECT\nCOMMENTS_1 YES\nLOGFILE BRAX.LOG\n";
const std::string kOldOutput = "Boss,2:1/1\r\n,1,the old list,City,Sysop,-Unpublished-,300,\r\n\x1A";

// The output a complete run gives for `list`, made by brax in a folder of
// its own.
std::string convertedAlone(const std::string& list) {
  BraxFolder folder;
  writeWholeFile(folder / "BRAX.CFG", kConfig);
  writeWholeFile(folder / "in.lst", list);
  EXPECT_EQ(folder.run().status, 0);
  return readWholeFile(folder / "OUT.LST");
}

// An output from an earlier run, dated long before its input.
void writeOldOutput(const std::string& path) {
  writeWholeFile(path, kOldOutput);
  setModificationTime(path, 1000000000, 0);
}

bool newFilesLeft(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().string().ends_with(".brax-new")) return true;
  }
  return false;
}

// Runs a shell command in the background until `stop` is set.
class Background {
 public:
  Background(const std::string& command, const std::string& dir)
      : thread_([command, dir] { runShell(command, dir); }) {}
  ~Background() { thread_.join(); }

 private:
  std::thread thread_;
};

TEST(ListSafety, AListOpenForWritingElsewhereIsNotReadAndConvertsOnceClosed) {
  BraxFolder folder;
  writeWholeFile(folder / "BRAX.CFG", kConfig);
  std::string head;
  for (int i = 1; i <= 12; ++i) head += "," + std::to_string(i) + ",P,City,S,-Unpublished-,300,\r\n";
  writeWholeFile(folder / "in.lst", head);
  // A writer keeps the list open, as a mailer unpacking it would.
  Background writer(
      "exec 3>>in.lst; echo held > held; while [ ! -e done ]; do sleep 0.01; done; "
      "i=13; while [ $i -le 202 ]; do printf ',%s,P,City,S,-Unpublished-,300,\\r\\n' $i >&3; "
      "i=$((i+1)); done; exec 3>&-; echo closed > closed",
      folder.path());
  while (!std::filesystem::exists(folder / "held")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ProcessResult first = folder.run();
  writeWholeFile(folder / "done", "");
  while (!std::filesystem::exists(folder / "closed"))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(first.status, 0);
  EXPECT_NE(first.out.find("  ? Datei #1 IN.LST nicht gefunden."), std::string::npos) << first.out;
  EXPECT_FALSE(std::filesystem::exists(folder / "OUT.LST"));

  ProcessResult second = folder.run();
  EXPECT_EQ(second.status, 0);
  std::string output = readWholeFile(folder / "OUT.LST");
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 202) << "every line, not the first 12";
}

TEST(ListSafety, AListThatChangesWhileItIsReadIsNotTakenAsConverted) {
  BraxFolder folder;
  writeWholeFile(folder / "BRAX.CFG", kConfig);
  const std::string list = longList(8 * 1024 * 1024);
  writeWholeFile(folder / "in.lst", list);
  writeOldOutput(folder / "OUT.LST");
  // Another program touches the list all the time without opening it: only
  // the check at the end of the conversion can see it.
  ProcessResult run;
  {
    Background toucher("while [ ! -e stop ]; do touch in.lst; done", folder.path());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    run = folder.run();
    writeWholeFile(folder / "stop", "");
  }
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("  ? Datei #1 IN.LST nicht gefunden."), std::string::npos) << run.out;
  EXPECT_EQ(readWholeFile(folder / "OUT.LST"), kOldOutput) << "the old list stays";
  EXPECT_FALSE(newFilesLeft(folder.path()));

  ProcessResult again = folder.run();
  EXPECT_NE(again.out.find("  * Datei #1 IN.LST zu 100.0% bearbeitet."), std::string::npos) << again.out;
  EXPECT_TRUE(readWholeFile(folder / "OUT.LST") == convertedAlone(list));
  EXPECT_TRUE(readWholeFile(folder / "in.lst") == list);
}

// Another program's record locks (fcntl, lockf) keep brax out as flock
// locks do: a held input is not found, a held output is not creatable and
// keeps its bytes.
TEST(ListSafety, RecordLocksOfOtherProgramsAreRespected) {
  BraxFolder folder;
  writeWholeFile(
      folder / "BRAX.CFG",
      "NODELIST3D_1 in1.lst\nNODELIST4D_1 out1.lst\nNODELIST3D_2 in2.lst\nNODELIST4D_2 out2.lst\n");
  writeWholeFile(folder / "IN1.LST", longList(1000));
  writeWholeFile(folder / "IN2.LST", longList(1000));
  writeOldOutput(folder / "OUT2.LST");
  struct Held {
    const char* file;
    short type;
  };
  for (Held held : {Held{"IN1.LST", F_RDLCK}, Held{"IN1.LST", F_WRLCK}}) {
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t holder = fork();
    if (holder == 0) {
      int in = open((folder / held.file).c_str(), O_RDWR);
      int out = open((folder / "OUT2.LST").c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = held.type;
      lock.l_whence = SEEK_SET;
      if (fcntl(in, F_SETLK, &lock) != 0 || fcntl(out, F_SETLK, &lock) != 0) _exit(1);
      char byte = 1;
      if (write(ready[1], &byte, 1) != 1 || read(release[0], &byte, 1) < 0) _exit(1);
      _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the holder could not lock";
    ProcessResult run = folder.run();
    EXPECT_EQ(write(release[1], &byte, 1), 1);
    int status = 0;
    waitpid(holder, &status, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("  ? Datei #1 IN1.LST nicht gefunden."), std::string::npos)
        << held.type << run.out;
    EXPECT_NE(run.out.find("  ! Datei #2 OUT2.LST kann nicht erzeugt werden."), std::string::npos) << run.out;
    EXPECT_EQ(readWholeFile(folder / "OUT2.LST"), kOldOutput);
  }
}

// A run killed at any point leaves the old list whole: a reader sees the old
// list or the new one, never a part. The next run converts.
TEST(ListSafety, KilledRunsLeaveTheOldListWholeAndTheNextRunConverts) {
  BraxFolder folder;
  writeWholeFile(folder / "BRAX.CFG", kConfig);
  const std::string list = longList(16 * 1024 * 1024);
  writeWholeFile(folder / "in.lst", list);
  writeOldOutput(folder / "OUT.LST");
  const std::string converted = convertedAlone(list);

  std::atomic<bool> running{true};
  std::atomic<int> broken{0};
  std::thread reader([&] {
    while (running) {
      std::string seen = readWholeFile(folder / "OUT.LST");
      if (seen != kOldOutput && seen != converted) ++broken;
    }
  });
  std::mt19937 random(7);
  for (int round = 0; round < 6; ++round) {
    const char* signal = round % 2 == 0 ? "KILL" : "TERM";
    int delay = static_cast<int>(random() % 150) + 5;
    ProcessResult killed =
        runShell("./brax >/dev/null & pid=$!; sleep 0." + std::to_string(1000 + delay).substr(1) +
                     "; kill -" + signal + " $pid; wait $pid; echo $?",
                 folder.path());
    // Whole lists only: the old one, or the new one when the run got to
    // put it in place before the signal came.
    const std::string after = readWholeFile(folder / "OUT.LST");
    EXPECT_TRUE(after == kOldOutput || after == converted) << signal << " after " << delay << " ms";
    EXPECT_TRUE(readWholeFile(folder / "in.lst") == list);
    const std::string signalled = std::string(signal) == "TERM" ? "143\n" : "137\n";
    EXPECT_TRUE(killed.out == signalled || killed.out == "0\n") << signal << ": " << killed.out;
    if (std::string(signal) == "TERM" && killed.out == signalled) {
      EXPECT_FALSE(newFilesLeft(folder.path()));
      // What the log held for the run is written out.
      std::string log = readWholeFile(folder / "BRAX.LOG");
      EXPECT_NE(log.rfind("BRAX Start, "), std::string::npos) << log;
    }
    if (after == converted) {
      // The old list comes back for the next round, renamed into place so
      // the reader never sees it half written.
      writeOldOutput(folder / "old.tmp");
      std::filesystem::rename(folder / "old.tmp", folder / "OUT.LST");
    }
  }
  ProcessResult complete = folder.run();
  running = false;
  reader.join();
  EXPECT_EQ(broken, 0) << "a reader saw a part of a list";
  EXPECT_EQ(complete.status, 0);
  EXPECT_TRUE(readWholeFile(folder / "OUT.LST") == converted);
  EXPECT_FALSE(newFilesLeft(folder.path()));
  EXPECT_TRUE(readWholeFile(folder / "in.lst") == list);
}

// The new list takes the old one's place with its permission bits; an output
// that cannot be replaced so (several links, a symbolic link) is written in
// place, and every name sees the new list.
TEST(ListSafety, ReplacedOutputsKeepTheirBitsAndLinksStayLinks) {
  BraxFolder folder;
  writeWholeFile(folder / "BRAX.CFG",
                 "NODELIST3D_1 in.lst\nNODELIST4D_1 bits.lst\nNODELIST3D_2 in.lst\nNODELIST4D_2 linked.lst\n"
                 "NODELIST3D_3 in.lst\nNODELIST4D_3 symlink.lst\n");
  const std::string list = longList(2000);
  writeWholeFile(folder / "in.lst", list);
  writeOldOutput(folder / "BITS.LST");
  chmod((folder / "BITS.LST").c_str(), 0640);
  writeOldOutput(folder / "LINKED.LST");
  ASSERT_EQ(link((folder / "LINKED.LST").c_str(), (folder / "second-name").c_str()), 0);
  writeOldOutput(folder / "target");
  std::filesystem::create_symlink("target", folder / "SYMLINK.LST");

  ProcessResult run = folder.run();
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string converted = readWholeFile(folder / "BITS.LST");
  EXPECT_EQ(converted.back(), '\x1A');
  EXPECT_NE(converted, kOldOutput);
  struct stat bits {};
  stat((folder / "BITS.LST").c_str(), &bits);
  EXPECT_EQ(bits.st_mode & 07777, 0640u);
  EXPECT_EQ(readWholeFile(folder / "second-name"), converted) << "both links see the new list";
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "SYMLINK.LST"));
  EXPECT_EQ(readWholeFile(folder / "target"), converted);
}

// A file size limit makes the write fail: the report with 101, the log
// kept, the old list whole.
TEST(ListSafety, AFileSizeLimitEndsWithTheReport) {
  BraxFolder folder;
  writeWholeFile(folder / "BRAX.CFG", kConfig);
  writeWholeFile(folder / "in.lst", longList(64 * 1024));
  writeOldOutput(folder / "OUT.LST");
  ProcessResult run = runShell("ulimit -f 16; exec ./brax", folder.path());
  EXPECT_EQ(run.status, 101) << run.out;
  EXPECT_NE(run.out.find("Runtime error 101 at 0x"), std::string::npos) << run.out;
  EXPECT_EQ(readWholeFile(folder / "OUT.LST"), kOldOutput);
  EXPECT_NE(readWholeFile(folder / "BRAX.LOG").find("BRAX Start, "), std::string::npos);
}

// On a file system that keeps no locks, files are used without them rather
// than counted absent.
TEST(ListSafety, AFileSystemWithoutLocksStillConverts) {
  BraxFolder folder;
  writeWholeFile(folder / "BRAX.CFG", kConfig);
  const std::string list = longList(4000);
  writeWholeFile(folder / "in.lst", list);
  ProcessResult run = runShell("LD_PRELOAD=" + shellQuote(e2e::toolPath("libbrax_fault_inject.so")) +
                                   " BRAX_FAULTS=flock:ENOLCK:all,fcntl-lock:ENOLCK:all"
                                   " ASAN_OPTIONS=verify_asan_link_order=0 ./brax",
                               folder.path());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("  * Datei #1 IN.LST zu 100.0% bearbeitet."), std::string::npos) << run.out;
  EXPECT_TRUE(readWholeFile(folder / "OUT.LST") == convertedAlone(list));
}

}  // namespace
