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
#include <iostream>
#include <string>
#include <thread>

#include "brax_folder.h"
#include "e2e_support.h"
#include "list_fixture.h"
#include "support/call_counts.h"
#include "support/process_runner.h"
#include "support/scratch_folder.h"
#include "support/set_up_or_fail.h"

namespace {

using testsupport::ProcessResult;
using testsupport::readWholeFile;
using testsupport::runShell;
using testsupport::writeWholeFile;

using listfixture::convertedAlone;
using listfixture::kOldOutput;
using listfixture::ListFolder;
using listfixture::longList;
using listfixture::writeOldOutput;

bool newFilesLeft(const std::string& folder) { return !listfixture::besideNames(folder).empty(); }

// Runs a shell command in the background until `stop` is set.
class Background {
 public:
  Background(const std::string& command, const std::string& dir)
      : thread_([command, dir] { runShell(command, dir); }) {}
  ~Background() { thread_.join(); }

 private:
  std::thread thread_;
};

class ListSafety : public ListFolder {
 protected:
  // IN.LST holding `list`, and an OUT.LST an earlier run left.
  void writeListAndOldOutput(const std::string& list) {
    writeList(list);
    writeOldOutput(folder / "OUT.LST");
  }
};

TEST_F(ListSafety, AListOpenForWritingElsewhereIsNotReadAndConvertsOnceClosed) {
  std::string head;
  for (int i = 1; i <= 12; ++i) head += "," + std::to_string(i) + ",P,City,S,-Unpublished-,300,\r\n";
  writeList(head);
  // A writer keeps the list open, as a mailer unpacking it would.
  Background writer(
      "exec 3>>in.lst; echo held > held; i=0; while [ ! -e done ] && [ $i -lt 12000 ]; do sleep 0.01; i=$((i+1)); "
      "done; "
      "i=13; while [ $i -le 202 ]; do printf ',%s,P,City,S,-Unpublished-,300,\\r\\n' $i >&3; "
      "i=$((i+1)); done; exec 3>&-; echo closed > closed",
      folder.path());
  ASSERT_TRUE(testsupport::waitForFile(folder / "held", 60)) << "the writer never held the list";
  ProcessResult first = folder.run();
  writeWholeFile(folder / "done", "");
  EXPECT_TRUE(testsupport::waitForFile(folder / "closed", 60)) << "the writer never closed the list";
  EXPECT_EQ(first.status, 0);
  EXPECT_NE(first.out.find("  ? Datei #1 IN.LST nicht gefunden."), std::string::npos) << first.out;
  EXPECT_FALSE(std::filesystem::exists(folder / "OUT.LST"));

  ProcessResult second = folder.run();
  EXPECT_EQ(second.status, 0);
  std::string output = readWholeFile(folder / "OUT.LST");
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 202) << "every line, not the first 12";
}

TEST_F(ListSafety, AListThatChangesWhileItIsReadIsNotTakenAsConverted) {
  const std::string list = longList(8 * 1024 * 1024);
  writeListAndOldOutput(list);
  // Another program touches the list all the time without opening it: only
  // the check at the end of the conversion can see it.
  ProcessResult run;
  {
    Background toucher("i=0; while [ ! -e stop ] && [ $i -lt 200000 ]; do touch in.lst; i=$((i+1)); done",
                       folder.path());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    run = folder.run();
    writeWholeFile(folder / "stop", "");
  }
  EXPECT_EQ(run.status, 0);
  // Reported over its progress line, the event's row holds the event alone.
  EXPECT_NE(run.out.find("\n  ? Datei #1 IN.LST nicht gefunden.\n"), std::string::npos) << run.out;
  EXPECT_EQ(readWholeFile(folder / "OUT.LST"), kOldOutput) << "the old list stays";
  EXPECT_FALSE(newFilesLeft(folder.path()));

  ProcessResult again = folder.run();
  EXPECT_NE(again.out.find("  * Datei #1 IN.LST zu 100.0% bearbeitet."), std::string::npos) << again.out;
  EXPECT_TRUE(readWholeFile(folder / "OUT.LST") == convertedAlone(list));
  EXPECT_TRUE(readWholeFile(folder / "in.lst") == list);
}

// A list rewritten in place while it is read, with its size and time put
// back afterwards: only its change time tells, and it is not taken as
// converted. The output is a FIFO read by the test, so the rewrite happens
// while brax is surely in the middle of the list.
TEST_F(ListSafety, AListRewrittenWithItsSizeAndTimePutBackIsNoticed) {
  const std::string list = longList(2 * 1024 * 1024);
  std::string rewritten = list;
  rewritten[list.size() / 2] = rewritten[list.size() / 2] == 'P' ? 'Q' : 'P';
  writeList(list);
  writeWholeFile(folder / "rewritten", rewritten);
  ProcessResult run = runShell(
      "touch -r in.lst time-ref; mkfifo OUT.LST; ./brax > transcript & pid=$!; exec 3<OUT.LST; "
      "head -c 70000 <&3 > /dev/null; dd if=rewritten of=in.lst conv=notrunc status=none; "
      "touch -r time-ref in.lst; cat <&3 > /dev/null; wait $pid; echo $?",
      folder.path());
  EXPECT_EQ(run.out, "0\n");
  std::string transcript = readWholeFile(folder / "transcript");
  EXPECT_NE(transcript.find("\n  ? Datei #1 IN.LST nicht gefunden.\n"), std::string::npos) << transcript;
  EXPECT_NE(readWholeFile(folder / "BRAX.LOG").find("? "), std::string::npos);
}

// Another program's record locks (fcntl, lockf) keep brax out as flock
// locks do: a held input is not found, a held output is not creatable and
// keeps its bytes.
TEST_F(ListSafety, RecordLocksOfOtherProgramsAreRespected) {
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
    EXPECT_TRUE(testsupport::waitForChild(holder, &status, 60)) << "the holder hung";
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
TEST_F(ListSafety, KilledRunsLeaveTheOldListWholeAndTheNextRunConverts) {
  const std::string list = longList(16 * 1024 * 1024);
  writeListAndOldOutput(list);
  const std::string converted = convertedAlone(list);

  std::atomic<bool> running{true};
  std::atomic<int> broken{0};
  std::thread reader([&] {
    while (running) {
      std::string seen = readWholeFile(folder / "OUT.LST");
      if (seen != kOldOutput && seen != converted) ++broken;
    }
  });
  // Each point of the replacement in turn: early and late in the writing of
  // the new list, after its sync, after its rename.
  const char* const points[] = {"write:1:*OUT.LST.brax-new-*", "write:128:*OUT.LST.brax-new-*", "fsync:1:*OUT.LST.brax-new-*",
                                "rename:1:*OUT.LST"};
  for (int round = 0; round < 8; ++round) {
    const char* signal = round % 2 == 0 ? "KILL" : "TERM";
    const char* point = points[round / 2];
    // A killed run's new list stays until a later run reaches the output;
    // a stopped run leaves nothing of its own.
    const std::string leftBefore = listfixture::besideNames(folder.path());
    std::filesystem::remove(folder / "reached");
    ProcessResult killed =
        runShell(e2e::stoppingAt(point, signal, folder / "reached") + " ./brax >/dev/null; echo $?", folder.path());
    EXPECT_TRUE(std::filesystem::exists(folder / "reached")) << point << ": never reached";
    // Whole lists only: the old one, or the new one when the run got to
    // put it in place before the signal came.
    const std::string after = readWholeFile(folder / "OUT.LST");
    EXPECT_TRUE(after == kOldOutput || after == converted) << signal << " at " << point;
    EXPECT_TRUE(readWholeFile(folder / "in.lst") == list);
    const std::string signalled = std::string(signal) == "TERM" ? "143\n" : "137\n";
    EXPECT_TRUE(killed.out == signalled || killed.out == "0\n") << signal << ": " << killed.out;
    if (std::string(signal) == "TERM" && killed.out == signalled) {
      const std::string leftAfter = listfixture::besideNames(folder.path());
      EXPECT_TRUE(leftAfter.empty() || leftAfter == leftBefore) << leftBefore << "->" << leftAfter;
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
TEST_F(ListSafety, ReplacedOutputsKeepTheirBitsAndLinksStayLinks) {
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

// An empty folder "full" in `folder`, with a tmpfs of `mountSize` over it
// when one is given (umount it after); false where no tmpfs can be mounted
// (not root): a failure in CI, said so elsewhere.
bool freshFolderFull(const BraxFolder& folder, const char* mountSize, const char* what) {
  std::filesystem::remove_all(folder / "full");
  std::filesystem::create_directory(folder / "full");
  if (mountSize != nullptr &&
      runShell(std::string("mount -t tmpfs -o size=") + mountSize + " tmpfs full", folder.path()).status != 0) {
    testsupport::cannotSetUpCase(std::string("no tmpfs mount here (needs root): ") + what + " not tried");
    return false;
  }
  return true;
}

// A list that finds no room (a file size limit, a full disk) is dropped:
// the old list stays, the slot ends in its event, the next slot converts,
// and the log keeps every entry; a list under 64 KiB, whose one write is its
// last write-out, too. So is a list written in place (a second link), whose
// new list goes into a private file first: whether that file
// finds no room, or the list no room for the copy (asked for before a byte
// of it changes), the list is left as it was.
TEST_F(ListSafety, AListThatDoesNotFitIsItsSlotsEvent) {
  struct Case {
    const char* what;
    const char* prefix;     // before ./brax
    const char* mountSize;  // a tmpfs over the folder "full", or nullptr
    bool inPlace;
    std::size_t listSize;
    bool filled;  // the disk full before the run; the log and slot 2 elsewhere
  };
  const Case cases[] = {
      {"a file size limit", "ulimit -f 64; exec", nullptr, false, 1024 * 1024, false},
      {"a full disk", "", "192k", false, 1024 * 1024, false},
      {"a small list over a file size limit", "ulimit -f 16; exec", nullptr, false, 30000, false},
      {"a small list on a full disk", "", "192k", false, 30000, true},
      {"a file size limit in place", "ulimit -f 64; exec", nullptr, true, 1024 * 1024, false},
      {"a full disk in place", "", "192k", true, 1024 * 1024, false},
      {"a full disk in place, room for the new list but not for its copy", "", "192k", true, 100 * 1024, false},
  };
  for (const Case& row : cases) {
    std::filesystem::remove(folder / "BRAX.LOG");
    std::filesystem::remove(folder / "SMALL.OUT");
    if (!freshFolderFull(folder, row.mountSize, row.what)) continue;
    const std::string rest = row.filled ? "" : "full/";  // where the log and slot 2's output go
    writeWholeFile(folder / "BRAX.CFG", "NODELIST3D_1 in.lst\nNODELIST4D_1 full/OUT.LST\nNODELIST3D_2 small.lst\n"
                                        "NODELIST4D_2 " + rest + "SMALL.OUT\nLOGFILE " + rest + "BRAX.LOG\n");
    writeWholeFile(folder / "in.lst", longList(row.listSize));
    writeWholeFile(folder / "small.lst", longList(2000));
    writeOldOutput(folder / "full/OUT.LST");
    if (row.inPlace) {
      ASSERT_EQ(link((folder / "full/OUT.LST").c_str(), (folder / "full/second-name").c_str()), 0);
    }
    if (row.filled) {
      runShell("cat /dev/zero > full/filler 2>/dev/null", folder.path());
      ASSERT_EQ(std::filesystem::space(folder / "full").available, 0u) << row.what;
    }
    ProcessResult run = runWith(row.prefix);
    std::string log = readWholeFile(folder / (rest + "BRAX.LOG"));
    EXPECT_EQ(run.status, 0) << row.what << run.out;
    EXPECT_NE(run.out.find("  ! Datei #1 FULL/OUT.LST kann nicht erzeugt werden."), std::string::npos)
        << row.what << run.out;
    EXPECT_NE(run.out.find("  * Datei #2 SMALL.LST zu 100.0% bearbeitet."), std::string::npos) << run.out;
    EXPECT_TRUE(readWholeFile(folder / "full/OUT.LST") == kOldOutput) << row.what;
    if (row.inPlace) {
      EXPECT_TRUE(readWholeFile(folder / "full/second-name") == kOldOutput) << row.what;
    }
    EXPECT_NE(log.find("BRAX Datei #1 FULL/OUT.LST kann nicht erzeugt werden."), std::string::npos) << log;
    EXPECT_NE(log.find("BRAX Start, "), std::string::npos) << row.what << ": the log keeps its entries";
    EXPECT_NE(log.find("BRAX Ende, "), std::string::npos) << row.what << log;
    EXPECT_EQ(listfixture::besideNames(folder / "full"), "") << row.what;
    if (row.mountSize != nullptr) runShell("umount full", folder.path());
  }
}

// A list written in place takes the finished list from its private file in
// one copy, from its first byte: where the list has no room for it (asked
// for before a byte changes) the list stays as it was and the slot ends in
// its event; a write that fails once the copy has begun leaves the list
// cut, and that is the report, as for any failed write in place. The
// private file leaves nothing behind.
TEST_F(ListSafety, AListWrittenInPlaceTakesTheWholeCopyOrStaysAsItWas) {
  const std::string list = longList(1024 * 1024);
  const std::string converted = convertedAlone(list);
  writeList(list);
  auto oldListWithSecondName = [&] {
    std::filesystem::remove(folder / "second-name");
    writeOldOutput(folder / "OUT.LST");
    ASSERT_EQ(link((folder / "OUT.LST").c_str(), (folder / "second-name").c_str()), 0);
  };
  oldListWithSecondName();
  const std::string countsFile = folder / "counts.txt";
  ProcessResult clean = runWith(injecting("") + " BRAX_FAULT_COUNTS=" + testsupport::shellQuote(countsFile));
  ASSERT_EQ(clean.status, 0) << clean.out;
  ASSERT_TRUE(readWholeFile(folder / "second-name") == converted);
  // The copy's last write comes before the entries of the conversion and
  // of the end.
  const long lastCopyWrite = testsupport::readCallCounts(countsFile)["write"] - 2;

  oldListWithSecondName();
  ProcessResult noRoom = runWith(injecting("fallocate:ENOSPC:1"));
  EXPECT_EQ(noRoom.status, 0) << noRoom.out;
  EXPECT_NE(noRoom.out.find("  ! Datei #1 OUT.LST kann nicht erzeugt werden."), std::string::npos) << noRoom.out;
  EXPECT_TRUE(readWholeFile(folder / "second-name") == kOldOutput) << "no room for the copy: the list as it was";

  oldListWithSecondName();
  std::filesystem::remove(folder / "BRAX.LOG");
  ProcessResult failed = runWith(injecting("write:EIO:" + std::to_string(lastCopyWrite)));
  EXPECT_EQ(failed.status, 101) << failed.out;
  EXPECT_NE(failed.out.find("Runtime error 101 at 0x"), std::string::npos) << failed.out;
  std::string cut = readWholeFile(folder / "second-name");
  EXPECT_TRUE(cut != kOldOutput && cut != converted && converted.compare(0, cut.size(), cut) == 0)
      << "the list holds the start of the copy";
  EXPECT_EQ(readWholeFile(folder / "BRAX.LOG").find("BRAX Datei #1 IN.LST zu 100.0% bearbeitet."), std::string::npos);

  EXPECT_EQ(listfixture::besideNames(folder.path()), "");
}

// A log entry that finds no room for all its bytes (a full disk, a file
// size limit, a write cut short) is taken back out: the log keeps exactly
// what it held, the run ends with the report, and the next run's entries
// begin on lines of their own instead of running on from half an entry.
TEST_F(ListSafety, ALogEntryThatDoesNotFitLeavesNoPartOfIt) {
  struct Case {
    const char* what;
    const char* prefix;     // before ./brax
    const char* mountSize;  // a tmpfs over the folder "full", filled, or nullptr
    std::size_t logSize;    // the earlier log: a little less than what fits
  };
  const Case cases[] = {
      {"a write cut short", nullptr, nullptr, 300},
      {"a file size limit", "prlimit --fsize=1024", nullptr, 1024 - 20},
      {"a full disk", "", "64k", 4096 - 20},
  };
  for (const Case& row : cases) {
    if (!freshFolderFull(folder, row.mountSize, row.what)) continue;
    writeWholeFile(folder / "BRAX.CFG", "NODELIST3D_1 in.lst\nNODELIST4D_1 OUT.LST\nLOGFILE full/BRAX.LOG\n");
    writeWholeFile(folder / "in.lst", longList(2000));
    const std::string earlier = std::string(row.logSize - 2, 'x') + "\r\n";
    writeWholeFile(folder / "full/BRAX.LOG", earlier);
    if (row.mountSize != nullptr) runShell("head -c 1M /dev/zero > full/filler 2>/dev/null", folder.path());
    ProcessResult run = runWith(row.prefix != nullptr ? row.prefix : injecting("write:short:1"));
    EXPECT_EQ(run.status, 101) << row.what << run.out;
    EXPECT_TRUE(readWholeFile(folder / "full/BRAX.LOG") == earlier) << row.what << ": no part of the entry stays";

    std::filesystem::remove(folder / "full/filler");
    ProcessResult next = runWith("");
    EXPECT_EQ(next.status, 0) << row.what << next.out;
    std::string log = readWholeFile(folder / "full/BRAX.LOG");
    EXPECT_EQ(log.substr(0, earlier.size()), earlier) << row.what;
    // The empty line before each Start, then the Start entry whole.
    const std::string added = log.substr(earlier.size());
    EXPECT_EQ(added.substr(0, 4), "\r\n> ") << row.what;
    EXPECT_LT(added.find("BRAX Start, "), added.find("\r\n", 2)) << row.what << ": the next entry begins a line";
    EXPECT_NE(log.find("BRAX Ende, "), std::string::npos) << row.what << log;
    if (row.mountSize != nullptr) runShell("umount full", folder.path());
  }
}

// The newest day-numbered list, held by another program, is still the
// newest: its slot ends in the held list's event, and the list before it is
// not converted over this one's conversion.
TEST_F(ListSafety, AHeldNewestListIsPresentNotMissing) {
  writeWholeFile(folder / "BRAX.CFG", "NODELIST3D_1 pnt.999\nNODELIST4D_1 OUT.LST\nLOGFILE BRAX.LOG\n");
  writeWholeFile(folder / "pnt.364", longList(2000));
  writeWholeFile(folder / "pnt.365", longList(3000));
  ProcessResult run = runShell(e2e::braxWhileHeld(e2e::lockedUntilDone("pnt.365")), folder.path());
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("  ? Datei #1 PNT.365 nicht gefunden."), std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists(folder / "OUT.LST")) << "PNT.364 converted in its place";
}

// On a file system that keeps no locks, files are used without them rather
// than counted absent.
TEST_F(ListSafety, AFileSystemWithoutLocksStillConverts) {
  const std::string list = longList(4000);
  writeList(list);
  ProcessResult run = runWith(injecting("flock:ENOLCK:all,fcntl-lock:ENOLCK:all"));
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("  * Datei #1 IN.LST zu 100.0% bearbeitet."), std::string::npos) << run.out;
  EXPECT_TRUE(readWholeFile(folder / "OUT.LST") == convertedAlone(list));
}

}  // namespace
