// The new list goes only into a file brax itself made, takes the old list's
// owner, bits, attributes and access lists, and is put in place only when
// whole; where it cannot be, the old list stays and the run goes on.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>

#include "e2e_support.h"
#include "list_fixture.h"
#include "support/process_runner.h"
#include "support/scratch_folder.h"
#include "support/set_up_or_fail.h"

namespace {

using listfixture::besideNames;
using listfixture::convertedAlone;
using listfixture::kOldOutput;
using listfixture::ListFolder;
using listfixture::longList;
using listfixture::writeOldOutput;
using testsupport::ProcessResult;
using testsupport::readWholeFile;
using testsupport::runShell;
using testsupport::writeWholeFile;

using listfixture::kOtherGroup;
using listfixture::kOtherUser;

struct stat statOf(const std::string& path) {
  struct stat info {};
  lstat(path.c_str(), &info);
  return info;
}

std::string attribute(const std::string& path, const char* name) {
  char value[256];
  ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? "<none>" : std::string(value, static_cast<std::size_t>(size));
}

class Replacement : public ListFolder {
 protected:
  void SetUp() override {
    writeList(list);
    writeOldOutput(folder / "OUT.LST");
  }
  void expectConverted(const ProcessResult& run) const {
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("  * Datei #1 IN.LST zu 100.0% bearbeitet."), std::string::npos) << run.out;
    EXPECT_TRUE(readWholeFile(folder / "OUT.LST") == converted);
  }

  const std::string list = longList(300 * 1024);
  const std::string converted = convertedAlone(list);
};

// Names planted where an older brax put its new list, or in the exact form
// of a killed run's leftover: a hard link to another file, a FIFO, a
// symbolic link, another user's file. None of them is opened, emptied,
// re-permissioned or removed, and nothing hangs.
TEST_F(Replacement, NamesPlantedBesideTheListAreNeverWrittenThrough) {
  writeWholeFile(folder / "victim", "the victim's bytes\n");
  chmod((folder / "victim").c_str(), 0600);
  ASSERT_EQ(link((folder / "victim").c_str(), (folder / "OUT.LST.brax-new").c_str()), 0);
  ASSERT_EQ(mkfifo((folder / "OUT.LST.brax-new-fifo").c_str(), 0666), 0);
  std::filesystem::create_symlink("victim", folder / "OUT.LST.brax-new-link");
  ASSERT_EQ(link((folder / "victim").c_str(), (folder / "OUT.LST.brax-new-00000000000000f1").c_str()), 0);
  ASSERT_EQ(mkfifo((folder / "OUT.LST.brax-new-00000000000000f2").c_str(), 0666), 0);
  std::filesystem::create_symlink("victim", folder / "OUT.LST.brax-new-00000000000000f3");
  const bool root = geteuid() == 0;
  if (root) {
    writeWholeFile(folder / "OUT.LST.brax-new-planted", "planted\n");
    ASSERT_EQ(chown((folder / "OUT.LST.brax-new-planted").c_str(), kOtherUser, kOtherGroup), 0);
    chmod((folder / "OUT.LST.brax-new-planted").c_str(), 0666);
  }
  chmod((folder / "OUT.LST").c_str(), 0640);
  const std::string planted = besideNames(folder.path());

  expectConverted(runWith("timeout -s KILL 60"));
  EXPECT_EQ(readWholeFile(folder / "victim"), "the victim's bytes\n");
  EXPECT_EQ(statOf(folder / "victim").st_mode & 07777, 0600u);
  EXPECT_EQ(statOf(folder / "victim").st_nlink, 3u);
  EXPECT_EQ(besideNames(folder.path()), planted) << "only files brax made are removed";
  EXPECT_EQ(statOf(folder / "OUT.LST").st_mode & 07777, 0640u);
  EXPECT_EQ(statOf(folder / "OUT.LST").st_uid, geteuid());
  if (root) {
    EXPECT_EQ(statOf(folder / "OUT.LST.brax-new-planted").st_uid, kOtherUser);
    EXPECT_EQ(readWholeFile(folder / "OUT.LST.brax-new-planted"), "planted\n");
  }
}

// A killed run's new list (ours, one link, held by nobody, named exactly as
// brax names it, in either form) is removed by the next run; one that a
// live program holds is not, and neither is any file that only looks like
// one.
TEST_F(Replacement, LeftoversOfKilledRunsAreRemovedOnlyWhenSurelyOurs) {
  writeWholeFile(folder / "OUT.LST.brax-new-00000000deadbeef", "a killed run's half list");
  writeWholeFile(folder / ".brax-new-00000000deadbeef", "a killed run's half list, short form");
  const char* lookAlikes[] = {"OUT.LST.brax-new", "OUT.LST.brax-newsletter.txt", "OUT.LST.brax-new.keep",
                              "OUT.LST.brax-new-notes", "OUT.LST.brax-new-00000000deadbee",
                              "OUT.LST.brax-new-00000000deadbeef.txt", "OUT.LST.brax-new-00000000DEADBEEF"};
  for (const char* name : lookAlikes) writeWholeFile(folder / name, "somebody's file");
  writeWholeFile(folder / "OUT.LST.brax-new-0000000000000abc", "held by a live run");
  ProcessResult run =
      runShell(e2e::braxWhileHeld(e2e::lockedUntilDone("OUT.LST.brax-new-0000000000000abc")), folder.path());
  expectConverted(run);
  std::set<std::string> kept = {"OUT.LST.brax-new-0000000000000abc"};
  for (const char* name : lookAlikes) {
    kept.insert(name);
    EXPECT_EQ(readWholeFile(folder / name), "somebody's file") << name;
  }
  std::string expected;
  for (const std::string& name : kept) expected += name + "\n";
  EXPECT_EQ(besideNames(folder.path()), expected);
}

// A name too long for the long form of the name beside (the file system
// takes 255 bytes) is replaced whole all the same: a reader of the old list
// keeps the old bytes, and nothing is left beside.
TEST_F(Replacement, ALongNameIsReplacedWhole) {
  const std::string name(240, 'L');
  writeWholeFile(folder / "BRAX.CFG", "NODELIST3D_1 in.lst\nNODELIST4D_1 " + name + "\nZONE_1 DETECT\nCOMMENTS_1 YES\nLOGFILE BRAX.LOG\n");
  writeOldOutput(folder / name);
  std::ifstream oldReader(folder / name, std::ios::binary);
  ProcessResult run = runWith("");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(readWholeFile(folder / name) == converted);
  std::string seenByReader((std::istreambuf_iterator<char>(oldReader)), std::istreambuf_iterator<char>());
  EXPECT_EQ(seenByReader, kOldOutput) << "written in place";
  EXPECT_EQ(besideNames(folder.path()), "");
}

// The new list carries the old one's owner, group, bits, extended
// attributes and access list; with no old list, the bits the umask gives.
TEST_F(Replacement, TheNewListCarriesWhatTheOldOneCarried) {
  const std::string out = folder / "OUT.LST";
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(out.c_str(), kOtherUser, kOtherGroup), 0);
  }
  chmod(out.c_str(), 0604);
  bool attributes = setxattr(out.c_str(), "user.tosser", "keep", 4, 0) == 0;
  bool accessList = runShell("setfacl -m u:" + std::to_string(kOtherUser) + ":rw OUT.LST", folder.path()).status == 0;
  const std::string aclBefore = runShell("getfacl -cn OUT.LST", folder.path()).out;
  const mode_t bitsBefore = statOf(out).st_mode & 07777;  // the access list's mask shows in them

  expectConverted(runWith("umask 077;"));
  struct stat info = statOf(out);
  EXPECT_EQ(info.st_uid, root ? kOtherUser : geteuid());
  if (root) {
    EXPECT_EQ(info.st_gid, kOtherGroup);
  }
  EXPECT_EQ(info.st_mode & 07777, bitsBefore) << "not the 0600 of umask 077";
  if (attributes) {
    EXPECT_EQ(attribute(out, "user.tosser"), "keep");
  }
  if (accessList) {
    EXPECT_EQ(runShell("getfacl -cn OUT.LST", folder.path()).out, aclBefore);
  }
  if (!attributes || !accessList) std::cout << "attributes or access lists not kept here; checked what could be\n";

  std::filesystem::remove(out);
  expectConverted(runWith("umask 027;"));
  EXPECT_EQ(statOf(out).st_mode & 07777, 0640u) << "no old list: what the umask gives";
}

// Another user's list in a shared folder with the sticky bit (where only a
// file's owner may rename over it), brax running as a third user. Where
// the list's owner owns the folder too, the list is at home there: brax
// cannot give a new list that owner, so it writes the list in place,
// keeping its owner and bits. Where the folder is root's, the list is one
// another user planted there: never opened for writing, the slot's event,
// the list as it was. The run goes on either way.
TEST_F(Replacement, AnotherUsersListInAStickyFolderIsWrittenInPlaceOnlyWhereItIsAtHome) {
  if (geteuid() != 0) BRAX_CANNOT_SET_UP("needs root to lay out three users' files");
  const std::string out = folder / "OUT.LST";
  for (bool listOwnerHasTheFolder : {true, false}) {
    SCOPED_TRACE(listOwnerHasTheFolder ? "the folder is the list owner's" : "the folder is root's");
    writeOldOutput(out);
    ASSERT_EQ(chown(out.c_str(), kOtherUser, kOtherGroup), 0);
    chmod(out.c_str(), 0666);
    ASSERT_EQ(chown(folder.path().c_str(), listOwnerHasTheFolder ? kOtherUser : 0, 0), 0);
    chmod(folder.path().c_str(), 01777);
    chmod((folder / "in.lst").c_str(), 0644);
    writeWholeFile(folder / "BRAX.LOG", "");
    chmod((folder / "BRAX.LOG").c_str(), 0666);
    ASSERT_EQ(chown((folder / "BRAX.LOG").c_str(), 1, 1), 0);  // brax's user's: daemon
    ProcessResult run = runWith("setpriv --reuid=daemon --regid=daemon --clear-groups");
    if (listOwnerHasTheFolder) {
      expectConverted(run);
    } else {
      EXPECT_EQ(run.status, 0) << run.out;
      EXPECT_NE(run.out.find("  ! Datei #1 OUT.LST kann nicht erzeugt werden."), std::string::npos) << run.out;
      EXPECT_EQ(readWholeFile(out), kOldOutput);
    }
    EXPECT_EQ(statOf(out).st_uid, kOtherUser);
    EXPECT_EQ(statOf(out).st_mode & 07777, 0666u);
    EXPECT_EQ(besideNames(folder.path()), "");
  }
  ASSERT_EQ(chown(folder.path().c_str(), 0, 0), 0);
}

// A list mounted over (a bind mount) cannot be renamed over: it is written
// in place.
TEST_F(Replacement, AListMountedOverIsWrittenInPlace) {
  writeOldOutput(folder / "mounted-source");
  if (mount((folder / "mounted-source").c_str(), (folder / "OUT.LST").c_str(), nullptr, MS_BIND, nullptr) != 0)
    BRAX_CANNOT_SET_UP("no bind mount here (needs root and a mount namespace that allows it)");
  ProcessResult run = runWith("");
  std::string seen = readWholeFile(folder / "OUT.LST");
  umount((folder / "OUT.LST").c_str());
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(seen == converted);
  EXPECT_TRUE(readWholeFile(folder / "mounted-source") == converted);
  EXPECT_EQ(besideNames(folder.path()), "");
}

// A new list that cannot be put in place is dropped: the old list stays,
// the slot reports it, the next slot converts. A list put in place reaches
// the disk with its folder's entry.
TEST_F(Replacement, AFailedPutInPlaceKeepsTheOldListAndTheRunGoesOn) {
  writeWholeFile(folder / "BRAX.CFG",
                 "NODELIST3D_1 in.lst\nNODELIST4D_1 OUT.LST\nNODELIST3D_2 in.lst\nNODELIST4D_2 OUT2.LST\n"
                 "LOGFILE BRAX.LOG\n");
  for (const char* error : {"EBUSY", "EPERM", "EIO"}) {
    writeOldOutput(folder / "OUT.LST");
    std::filesystem::remove(folder / "OUT2.LST");
    const std::string counts = folder / "counts.txt";
    ProcessResult run = runWith(injecting(std::string("rename:") + error + ":1") + " BRAX_FAULT_COUNTS=" + counts);
    EXPECT_EQ(run.status, 0) << error << run.out;
    EXPECT_NE(run.out.find("  ! Datei #1 OUT.LST kann nicht erzeugt werden.\n"), std::string::npos) << run.out;
    EXPECT_EQ(readWholeFile(folder / "OUT.LST"), kOldOutput) << error;
    EXPECT_NE(run.out.find("  * Datei #2 IN.LST zu 100.0% bearbeitet."), std::string::npos) << run.out;
    EXPECT_EQ(besideNames(folder.path()), "") << error;
    std::ifstream in(counts);
    std::map<std::string, long> seen;
    std::string kind;
    long count = 0;
    while (in >> kind >> count) seen[kind] = count;
    EXPECT_EQ(seen["fsync"], 3) << "each new list, and the folder of the one put in place";
  }
}

// A list another program keeps open for writing without a lock (a shell's
// "exec 3>>OUT.LST"): replacing it would send that program's later bytes
// into the unlinked old file. The slot's event instead, the list left as
// it was, and the writer's later bytes land in it.
TEST_F(Replacement, AListAnotherProgramHasOpenForWritingIsNotReplaced) {
  struct stat before = statOf(folder / "OUT.LST");
  ProcessResult run = runShell(
      e2e::braxWhileHeld(std::string("exec 3>>OUT.LST; ") + e2e::kHoldUntilDone + "; echo later >&3"), folder.path());
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("  ! Datei #1 OUT.LST kann nicht erzeugt werden."), std::string::npos) << run.out;
  EXPECT_EQ(statOf(folder / "OUT.LST").st_ino, before.st_ino);
  EXPECT_EQ(readWholeFile(folder / "OUT.LST"), kOldOutput + "later\n");
  EXPECT_EQ(besideNames(folder.path()), "");
}

// A root run killed while it writes the new list of another user's list
// leaves a file that is still its own, so the next run removes it; the
// list put in place carries the other user's owner.
TEST_F(Replacement, AKilledRunOnAnotherUsersListLeavesWhatTheNextRunRemoves) {
  if (geteuid() != 0) BRAX_CANNOT_SET_UP("needs root to give the list another owner");
  writeList(longList(1024 * 1024));
  const std::string out = folder / "OUT.LST";
  ASSERT_EQ(chown(out.c_str(), kOtherUser, kOtherGroup), 0);
  chmod(out.c_str(), 0640);
  // Killed right after the first block of the new list was written.
  ProcessResult killed =
      runShell(e2e::stoppingAt("write:1:*OUT.LST.brax-new-*", "KILL", folder / "reached") + " ./brax", folder.path());
  EXPECT_TRUE(std::filesystem::exists(folder / "reached")) << "the new list was never written";
  EXPECT_EQ(killed.status, 137) << killed.err;
  const std::string left = besideNames(folder.path());
  ASSERT_FALSE(left.empty()) << "the run left no new list";
  const std::string leftover = folder / left.substr(0, left.size() - 1);
  EXPECT_EQ(statOf(leftover).st_uid, geteuid()) << killed.out;
  EXPECT_EQ(readWholeFile(out), kOldOutput);

  ProcessResult next = runWith("");
  EXPECT_EQ(next.status, 0) << next.out;
  EXPECT_EQ(besideNames(folder.path()), "") << "the leftover stays";
  EXPECT_EQ(statOf(out).st_uid, kOtherUser);
  EXPECT_EQ(statOf(out).st_gid, kOtherGroup);
  EXPECT_EQ(statOf(out).st_mode & 07777, 0640u);
}

// Keeps `path` marked (chattr) while it lives; the mark goes again at the
// end, so the scratch folder can be removed.
class Marked {
 public:
  Marked(std::string path, const char* mark) : path_(std::move(path)), mark_(mark) {
    set_ = runShell("chattr +" + mark_ + " " + testsupport::shellQuote(path_)).status == 0;
  }
  ~Marked() {
    if (set_) runShell("chattr -" + mark_ + " " + testsupport::shellQuote(path_));
  }
  bool set() const { return set_; }

 private:
  std::string path_;
  std::string mark_;
  bool set_ = false;
};

// A folder marked append-only or immutable keeps every entry: a new list
// beside could be neither renamed over the old one nor removed. The list is
// written in place there, or, where nothing can be written (a new list in
// an immutable folder, a list marked itself), the slot's event; no copy is
// ever left.
TEST_F(Replacement, FoldersAndListsThatKeepTheirEntriesGetNoCopyBeside) {
  struct Case {
    const char* mark;
    bool onFolder;
    bool oldList;
    bool converts;
  };
  const Case cases[] = {
      {"a", true, true, true},    {"a", true, false, true},  {"i", true, true, true},
      {"i", true, false, false},  {"a", false, true, false}, {"i", false, true, false},
  };
  writeWholeFile(folder / "BRAX.CFG",
                 "NODELIST3D_1 in.lst\nNODELIST4D_1 kept/OUT.LST\nZONE_1 DETECT\nCOMMENTS_1 YES\nLOGFILE BRAX.LOG\n");
  for (const Case& each : cases) {
    SCOPED_TRACE(std::string("+") + each.mark + (each.onFolder ? " on the folder" : " on the list") +
                 (each.oldList ? ", an old list" : ", no old list"));
    std::filesystem::remove_all(folder / "kept");
    std::filesystem::create_directory(folder / "kept");
    if (each.oldList) writeOldOutput(folder / "kept/OUT.LST");
    ProcessResult run;
    std::string seen;
    std::string beside;
    {
      Marked marked(each.onFolder ? folder / "kept" : folder / "kept/OUT.LST", each.mark);
      if (!marked.set()) BRAX_CANNOT_SET_UP("no chattr +" << each.mark << " on this file system");
      run = runWith("");
      seen = readWholeFile(folder / "kept/OUT.LST");
      beside = besideNames(folder / "kept");
    }
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(beside, "") << "a copy was left beside";
    if (each.converts) {
      EXPECT_TRUE(seen == converted) << run.out;
    } else {
      EXPECT_NE(run.out.find("  ! Datei #1 KEPT/OUT.LST kann nicht erzeugt werden."), std::string::npos) << run.out;
      EXPECT_EQ(seen, each.oldList ? kOldOutput : "<missing>");
    }
  }
}

// A list another program saves by rename while brax converts (the window is
// held open at the creation of the new list, after the old one is held):
// the name no longer leads to the list brax holds, so the new list is
// dropped and the slot ends in its event; the other program's list stays.
// With no old list, a list that appeared meanwhile stays the same way.
TEST_F(Replacement, AListSavedMeanwhileIsNotReplaced) {
  writeWholeFile(folder / "BRAX.CFG",
                 "NODELIST3D_1 in.lst\nNODELIST4D_1 OUT.LST\nNODELIST3D_2 in.lst\nNODELIST4D_2 OUT2.LST\n"
                 "LOGFILE BRAX.LOG\n");
  for (bool oldList : {true, false}) {
    SCOPED_TRACE(oldList ? "an old list" : "no old list");
    std::filesystem::remove(folder / "OUT.LST");
    std::filesystem::remove(folder / "OUT2.LST");
    if (oldList) writeOldOutput(folder / "OUT.LST");
    const std::string command =
        "LD_PRELOAD=" + testsupport::shellQuote(e2e::toolPath("libbrax_race_window.so")) +
        " ASAN_OPTIONS=verify_asan_link_order=0 BRAX_PAUSE_AT=OUT.LST.brax-new-:1 BRAX_PAUSE_MARK=paused ./brax & "
        "pid=$!; while [ ! -e paused ] && kill -0 $pid 2>/dev/null; do sleep 0.01; done; "
        "printf 'saved meanwhile\\n' > saving.tmp && mv saving.tmp OUT.LST; rm -f paused; wait $pid";
    ProcessResult run = runShell(command, folder.path());
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("  ! Datei #1 OUT.LST kann nicht erzeugt werden."), std::string::npos) << run.out;
    EXPECT_EQ(readWholeFile(folder / "OUT.LST"), "saved meanwhile\n");
    EXPECT_NE(run.out.find("  * Datei #2 IN.LST zu 100.0% bearbeitet."), std::string::npos) << run.out;
    EXPECT_EQ(besideNames(folder.path()), "");
  }
}

// While a root run writes another user's list beside it, the new list is
// still root's: the list's owner gets it only once it is whole, so nobody
// can write into or hold a list root has not finished. The run stops
// itself at the list's one write (a list this small is written out once,
// after the log's Start entry), and the test looks while it stands.
TEST_F(Replacement, TheListsOwnerGetsTheNewListOnlyWhenItIsWhole) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a list another owner";
  ASSERT_EQ(chown((folder / "OUT.LST").c_str(), kOtherUser, kOtherGroup), 0);
  const std::string command =
      injecting("write:SIGSTOP:2") + " ./brax & pid=$!; i=0; "
      "while [ \"$(cut -d' ' -f3 /proc/$pid/stat 2>/dev/null)\" != T ] && [ $i -lt 1000 ]; do "
      "sleep 0.01; i=$((i+1)); done; stat -c 'while written: %u' OUT.LST.brax-new-*; kill -CONT $pid; wait $pid";
  ProcessResult run = runShell(command, folder.path());
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("while written: 0\n"), std::string::npos) << run.out;
  EXPECT_TRUE(readWholeFile(folder / "OUT.LST") == converted);
  EXPECT_EQ(statOf(folder / "OUT.LST").st_uid, kOtherUser);
}

// A root run killed between giving a list its owner and the rename leaves
// a whole copy that is the list owner's: the next root run removes it, as
// it removes its own. A look-alike of a third user's stays.
TEST_F(Replacement, ARootRunRemovesTheListOwnersLeftovers) {
  if (geteuid() != 0) BRAX_CANNOT_SET_UP("needs root to lay out three users' files");
  ASSERT_EQ(chown((folder / "OUT.LST").c_str(), kOtherUser, kOtherGroup), 0);
  const std::string ownersCopy = folder / "OUT.LST.brax-new-00000000deadbeef";
  const std::string thirdUsers = folder / "OUT.LST.brax-new-00000000feedf00d";
  writeWholeFile(ownersCopy, "a killed run's whole copy");
  ASSERT_EQ(chown(ownersCopy.c_str(), kOtherUser, kOtherGroup), 0);
  writeWholeFile(thirdUsers, "somebody's file");
  ASSERT_EQ(chown(thirdUsers.c_str(), 1, 1), 0);  // daemon
  expectConverted(runWith(""));
  EXPECT_EQ(besideNames(folder.path()), "OUT.LST.brax-new-00000000feedf00d\n");
  EXPECT_EQ(statOf(folder / "OUT.LST").st_uid, kOtherUser);
}

// Names BRAX.CFG gives are the sysop's files, whatever their form: an
// output, an input and the log named as brax names a new list beside
// another slot's list are never removed by that slot's sweep, run after
// run.
TEST_F(Replacement, NamesBraxCfgGivesAreNeverSweptAsLeftovers) {
  const std::string input = "OUT2.LST.brax-new-00000000000000aa";
  const std::string output = ".brax-new-0123456789abcdef";
  const std::string log = ".brax-new-00000000000000bb";
  writeWholeFile(folder / "BRAX.CFG", "NODELIST3D_1 " + input + "\nNODELIST4D_1 " + output +
                                          "\nZONE_1 DETECT\nCOMMENTS_1 YES\nNODELIST3D_2 in.lst\nNODELIST4D_2 OUT2.LST\n"
                                          "ZONE_2 DETECT\nCOMMENTS_2 YES\nLOGFILE " + log + "\n");
  writeWholeFile(folder / input, list);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    setModificationTime(folder / "in.lst", 1500000000 + round * 10, 0);
    setModificationTime(folder / input, 1500000000 + round * 10, 0);
    ProcessResult run = runWith("");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("  * Datei #2 IN.LST zu 100.0% bearbeitet."), std::string::npos) << run.out;
    EXPECT_EQ(readWholeFile(folder / input), list);
    EXPECT_TRUE(readWholeFile(folder / output) == converted) << run.out;
    EXPECT_NE(readWholeFile(folder / log).find("BRAX Datei #2"), std::string::npos);
  }
}

// An output name ending in '/' names a folder: where a regular file has
// that name, it is the slot's event, as the kernel sees it (not a folder),
// and the file stays as it was.
TEST_F(Replacement, AnOutputNameEndingInASlashIsNoFile) {
  writeWholeFile(folder / "BRAX.CFG",
                 "NODELIST3D_1 in.lst\nNODELIST4D_1 OUT.LST/\nNODELIST3D_2 in.lst\nNODELIST4D_2 OUT2.LST\n"
                 "LOGFILE BRAX.LOG\n");
  ProcessResult run = runWith("");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("  ! Datei #1 OUT.LST/ kann nicht erzeugt werden."), std::string::npos) << run.out;
  EXPECT_EQ(readWholeFile(folder / "OUT.LST"), kOldOutput);
  EXPECT_NE(run.out.find("  * Datei #2 IN.LST zu 100.0% bearbeitet."), std::string::npos) << run.out;
  EXPECT_EQ(besideNames(folder.path()), "");
}

// A list written in place in an immutable folder, which makes no file even
// without a name, takes its private file in TMPDIR: a stop while it is
// converted there leaves the list as it was, and nothing stays in TMPDIR.
// Where TMPDIR makes none either, the list is written directly, as ever,
// and finished before the stop takes effect.
TEST_F(Replacement, APrivateFileGoesToTheTemporaryFolderWhereTheListsFolderMakesNone) {
  struct Case {
    const char* what;
    const char* temporary;  // TMPDIR, in the scratch folder
    bool privateFile;
  };
  const Case cases[] = {
      {"TMPDIR makes one", "tmp", true},
      {"TMPDIR is missing", "missing", false},
  };
  writeWholeFile(folder / "BRAX.CFG",
                 "NODELIST3D_1 in.lst\nNODELIST4D_1 kept/OUT.LST\nZONE_1 DETECT\nCOMMENTS_1 YES\nLOGFILE BRAX.LOG\n");
  for (const Case& row : cases) {
    std::filesystem::remove_all(folder / "kept");
    std::filesystem::remove_all(folder / "tmp");
    std::filesystem::create_directory(folder / "kept");
    std::filesystem::create_directory(folder / "tmp");
    writeOldOutput(folder / "kept/OUT.LST");
    ProcessResult run;
    std::string seen;
    {
      Marked marked(folder / "kept", "i");
      if (!marked.set()) GTEST_SKIP() << "no chattr +i on this file system";
      run = runWith("TMPDIR=" + testsupport::shellQuote(folder / row.temporary) + " " + injecting("write:SIGTERM:2"));
      seen = readWholeFile(folder / "kept/OUT.LST");
    }
    EXPECT_EQ(run.status, 143) << row.what << run.out;
    EXPECT_TRUE(seen == (row.privateFile ? kOldOutput : converted)) << row.what;
    EXPECT_TRUE(std::filesystem::is_empty(folder / "tmp")) << row.what;
  }
}

}  // namespace
