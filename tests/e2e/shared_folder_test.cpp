// Nobody steers root's brax from a sticky world-writable folder (like
// /tmp): a folder or an input swapped for a link after brax walked its
// name is never followed, since every later step goes through the handles
// the walk took; and another user's regular file or FIFO planted there is
// never opened for writing, whatever the kernel's fs.protected_* say. The
// window between the walk and the use is widened on purpose: the preloaded
// race_window library holds the run just before a chosen open until the
// test, as the other user (nobody), has swapped the folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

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
using testsupport::shellQuote;
using testsupport::writeWholeFile;

using listfixture::kOtherGroup;
using listfixture::kOtherUser;
const std::string kAsOtherUser = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
const std::string kVictim = "root's own bytes\n";
const std::string kSecret = "Zone,2,SECRET,root only,K,-Unpublished-,300,\r\n";

std::string config(const std::string& input, const std::string& output, const std::string& log) {
  return "NODELIST3D_1 " + input + "\nNODELIST4D_1 " + output + "\nZONE_1 DETECT\nCOMMENTS_1 YES\nLOGFILE " + log +
         "\nNODELIST3D_2 in.lst\nNODELIST4D_2 OUT2.LST\n";
}

class SharedFolder : public ListFolder {
 protected:
  void SetUp() override {
    if (geteuid() != 0) BRAX_CANNOT_SET_UP("needs root, and another user to plant files");
    writeList(list);
    chmod(folder.path().c_str(), 0755);
    std::filesystem::create_directory(folder / "shared");
    chmod((folder / "shared").c_str(), 01777);
    std::filesystem::create_directory(folder / "victimdir");
    chmod((folder / "victimdir").c_str(), 0700);
    writeWholeFile(folder / "victimdir/OUT.LST", kVictim);
    writeWholeFile(folder / "secret", kSecret);
    chmod((folder / "secret").c_str(), 0600);
  }

  // Runs `command` as the other user in the test folder.
  void asOtherUser(const std::string& command) const {
    ASSERT_EQ(runShell(kAsOtherUser + "sh -c " + shellQuote(command), folder.path()).status, 0) << command;
  }

  // brax, held just before the `which`-th open of a name holding `at`;
  // there the other user runs `swap`. A run that never reaches that open
  // simply ends. `swapped` tells whether the window was reached.
  ProcessResult runSwapping(const std::string& at, int which, const std::string& swap, bool* swapped) const {
    std::filesystem::remove(folder / "swapped");
    const std::string command =
        "LD_PRELOAD=" + shellQuote(e2e::toolPath("libbrax_race_window.so")) +
        " ASAN_OPTIONS=verify_asan_link_order=0 BRAX_PAUSE_AT=" + shellQuote(at + ":" + std::to_string(which)) +
        " BRAX_PAUSE_MARK=" + shellQuote(folder / "paused") + " timeout -s KILL 60 ./brax & pid=$!; " +
        "while [ ! -e paused ] && kill -0 $pid 2>/dev/null; do sleep 0.01; done; " +
        "if [ -e paused ]; then " + kAsOtherUser + "sh -c " + shellQuote(swap) + " && echo > swapped; rm -f paused; fi; " +
        "wait $pid";
    ProcessResult run = runShell(command, folder.path());
    *swapped = std::filesystem::exists(folder / "swapped");
    return run;
  }

  void expectVictimUntouched() const {
    EXPECT_EQ(readWholeFile(folder / "victimdir/OUT.LST"), kVictim);
    EXPECT_EQ(besideNames(folder / "victimdir"), "") << "a new list was made in root's folder";
    EXPECT_EQ(readWholeFile(folder / "secret"), kSecret);
  }

  const std::string list = longList(64 * 1024);
};

// The output's folder, in the shared folder, becomes a link to a root-only
// folder right after brax walked to it: whether it was a folder of the
// other user's then, or not there yet. brax never creates, renames or
// leaves anything in root's folder; the list lands in the folder it walked
// to, or the slot ends in its event; the next slot converts.
TEST_F(SharedFolder, AFolderSwappedForALinkAfterTheWalkIsNotFollowed) {
  struct Case {
    const char* what;
    bool folderAtTheWalk;
  };
  for (const Case& each : {Case{"the folder was there", true}, Case{"the folder was not there yet", false}}) {
    SCOPED_TRACE(each.what);
    std::filesystem::remove_all(folder / "shared/x");
    std::filesystem::remove_all(folder / "shared/x.old");
    std::filesystem::remove(folder / "OUT2.LST");
    if (each.folderAtTheWalk) asOtherUser("mkdir -m 0777 shared/x");
    writeWholeFile(folder / "BRAX.CFG", config("in.lst", "shared/x/OUT.LST", "BRAX.LOG"));
    const std::string swap = each.folderAtTheWalk ? "mv shared/x shared/x.old && ln -s ../victimdir shared/x"
                                                  : "ln -s ../victimdir shared/x";
    bool swapped = false;
    ProcessResult run = runSwapping(".brax-new-", 1, swap, &swapped);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("  * Datei #2 IN.LST zu 100.0% bearbeitet."), std::string::npos) << run.out;
    expectVictimUntouched();
    if (each.folderAtTheWalk) {
      EXPECT_TRUE(swapped) << "the window was never reached";
      EXPECT_TRUE(readWholeFile(folder / "shared/x.old/OUT.LST") == convertedAlone(list)) << run.out;
      EXPECT_EQ(besideNames(folder / "shared/x.old"), "");
    } else {
      EXPECT_NE(run.out.find("  ! Datei #1 SHARED/X/OUT.LST kann nicht erzeugt werden."), std::string::npos)
          << run.out;
    }
  }
}

// The log the same way: its folder swapped for a link just before brax
// opens it to append. The entries go to the log in the folder brax walked
// to, never into root's folder.
TEST_F(SharedFolder, TheLogsFolderSwappedForALinkAfterTheWalkIsNotFollowed) {
  asOtherUser("mkdir -m 0777 shared/x && printf 'earlier\\n' > shared/x/brax.log && chmod 0666 shared/x/brax.log");
  writeWholeFile(folder / "victimdir/brax.log", kVictim);
  writeWholeFile(folder / "BRAX.CFG", config("in.lst", "OUT.LST", "shared/x/brax.log"));
  bool swapped = false;
  ProcessResult run = runSwapping("brax.log", 1, "mv shared/x shared/x.old && ln -s ../victimdir shared/x", &swapped);
  EXPECT_TRUE(swapped) << "the window was never reached";
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(readWholeFile(folder / "victimdir/brax.log"), kVictim) << "root's file was appended to";
  EXPECT_NE(readWholeFile(folder / "shared/x.old/brax.log").find("BRAX Datei #1"), std::string::npos) << run.out;
  expectVictimUntouched();
}

// An input the other user dropped in the shared folder is swapped for a
// link to a root-only file just before brax opens it to convert it: the
// link is not followed (it is the other user's, in a sticky folder), so the
// secret reaches neither the list nor the log.
TEST_F(SharedFolder, AnInputSwappedForALinkBeforeItIsOpenedIsNotFollowed) {
  asOtherUser("cp in.lst shared/dropped.lst");
  writeWholeFile(folder / "BRAX.CFG", config("shared/dropped.lst", "OUT.LST", "BRAX.LOG"));
  bool swapped = false;
  // The first open measures the list, the second converts it.
  ProcessResult run =
      runSwapping("dropped.lst", 2, "rm shared/dropped.lst && ln -s ../secret shared/dropped.lst", &swapped);
  EXPECT_TRUE(swapped) << "the window was never reached";
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(readWholeFile(folder / "OUT.LST").find("SECRET"), std::string::npos) << "root's secret was read";
  EXPECT_EQ(readWholeFile(folder / "BRAX.LOG").find("SECRET"), std::string::npos);
  EXPECT_NE(run.out.find("  ? Datei #1 SHARED/DROPPED.LST nicht gefunden."), std::string::npos) << run.out;
  expectVictimUntouched();
}

// A regular file or a FIFO of the other user's in the shared folder (root's)
// is never opened for writing, as an output or as the log, whatever
// fs.protected_regular and fs.protected_fifos say: the slot's event, or the
// log's message; the planted file keeps its bytes and its owner, a FIFO
// whose reader never reads hangs nothing, and the next slot converts. A
// file of the folder's owner, or of brax's own user, is written.
TEST_F(SharedFolder, FilesPlantedByAnotherUserAreNeverWritten) {
  struct Case {
    const char* what;
    const char* kind;  // "file" or "fifo"
    bool asLog;
  };
  const std::vector<Case> cases = {
      {"a planted list", "file", false},
      {"a planted FIFO as the list", "fifo", false},
      {"a planted log", "file", true},
      {"a planted FIFO as the log", "fifo", true},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    std::filesystem::remove(folder / "shared/PLANTED");
    std::filesystem::remove(folder / "OUT2.LST");
    std::filesystem::remove(folder / "OUT.LST");
    bool fifo = std::string(each.kind) == "fifo";
    asOtherUser(fifo ? "mkfifo -m 0666 shared/PLANTED" : "printf 'planted\\n' > shared/PLANTED && chmod 0666 shared/PLANTED");
    if (!fifo) setModificationTime(folder / "shared/PLANTED", 1000000000, 0);
    writeWholeFile(folder / "BRAX.CFG", each.asLog ? config("in.lst", "OUT.LST", "shared/PLANTED")
                                                   : config("in.lst", "shared/PLANTED", "BRAX.LOG"));
    // A reader that never reads keeps the FIFO open (read and write, so
    // its own open does not wait) as long as the run lasts.
    std::filesystem::remove(folder / "shared/held");
    std::filesystem::remove(folder / "done");
    std::string command;
    if (fifo) {
      command = "(" + kAsOtherUser +
                "sh -c 'exec 3<>shared/PLANTED; echo > shared/held; while [ ! -e done ]; do sleep 0.01; done') & "
                "while [ ! -e shared/held ]; do sleep 0.01; done; ";
    }
    ProcessResult run =
        runShell(command + "timeout -s KILL 60 ./brax; s=$?; echo > done; wait; exit $s", folder.path());
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("  * Datei #2 IN.LST zu 100.0% bearbeitet."), std::string::npos) << run.out;
    if (each.asLog) {
      EXPECT_NE(run.out.find("  ! Protokolldatei SHARED/PLANTED kann nicht erzeugt werden."), std::string::npos)
          << run.out;
    } else {
      EXPECT_NE(run.out.find("  ! Datei #1 SHARED/PLANTED kann nicht erzeugt werden."), std::string::npos)
          << run.out;
    }
    struct stat info {};
    ASSERT_EQ(lstat((folder / "shared/PLANTED").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kOtherUser);
    if (!fifo) {
      EXPECT_EQ(readWholeFile(folder / "shared/PLANTED"), "planted\n");
    }
    EXPECT_EQ(besideNames(folder / "shared"), "");
  }

  // The folder's owner's list, and brax's own, are written.
  for (uid_t owner : {kOtherUser, uid_t{0}}) {
    SCOPED_TRACE(owner);
    std::filesystem::remove(folder / "shared/OUT.LST");
    ASSERT_EQ(chown((folder / "shared").c_str(), owner == 0 ? 0 : kOtherUser, owner == 0 ? 0 : kOtherGroup), 0);
    writeOldOutput(folder / "shared/OUT.LST");
    ASSERT_EQ(chown((folder / "shared/OUT.LST").c_str(), owner, owner == 0 ? 0 : kOtherGroup), 0);
    writeWholeFile(folder / "BRAX.CFG", config("in.lst", "shared/OUT.LST", "BRAX.LOG"));
    ProcessResult run = runWith("");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(readWholeFile(folder / "shared/OUT.LST") == convertedAlone(list)) << run.out;
    struct stat info {};
    lstat((folder / "shared/OUT.LST").c_str(), &info);
    EXPECT_EQ(info.st_uid, owner);
  }
}

}  // namespace
