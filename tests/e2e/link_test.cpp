// Outputs reached through symbolic links are replaced whole at the file the
// links reach, and the links stay; a link another user planted in a shared
// sticky folder (like /tmp) is never followed, for an output or the log,
// whatever the kernel's own fs.protected_symlinks says.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
using testsupport::writeWholeFile;

using listfixture::kOtherGroup;
using listfixture::kOtherUser;
const std::string kCannotCreate = "  ! Datei #1 OUT.LST kann nicht erzeugt werden.";

// kConfig with the output and the log named.
std::string config(const std::string& output, const std::string& log) {
  return "NODELIST3D_1 in.lst\nNODELIST4D_1 " + output + "\nZONE_1 DETECT\nCOMMENTS_1 YES\nLOGFILE " + log + "\n";
}

std::string linkText(const std::string& path) {
  std::error_code error;
  std::filesystem::path target = std::filesystem::read_symlink(path, error);
  return error ? "<no link>" : target.string();
}

class Links : public ListFolder {
 protected:
  void SetUp() override {
    writeList(list);
    std::filesystem::create_directory(folder / "elsewhere");
  }
  // `name` -> `target`, the link owned by `owner`.
  void plant(const std::string& name, const std::string& target, uid_t owner) const {
    std::filesystem::create_symlink(target, folder / name);
    ASSERT_EQ(lchown((folder / name).c_str(), owner, owner == 0 ? 0 : kOtherGroup), 0);
  }

  const std::string list = longList(100 * 1024);
  const std::string converted = convertedAlone(list);
};

struct LinkCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> links;  // name -> what it names, in order made
  std::string target;  // the file the links reach, from the test folder
};

// Relative links (relative to their own folder), absolute ones, chains up
// to the kernel's 40, a link to a folder: the old list at the end is
// replaced whole (a reader of it keeps the old bytes), keeps its bits, and
// every link stays as it was. Nothing is left beside, here or there.
TEST_F(Links, AnOutputReachedThroughLinksIsReplacedWholeAtItsTarget) {
  std::vector<std::pair<std::string, std::string>> chain;
  for (int i = 0; i < 38; ++i) chain.emplace_back("hop" + std::to_string(i), "hop" + std::to_string(i + 1));
  chain.emplace_back("hop38", "elsewhere/target.lst");
  chain.emplace_back("OUT.LST", "hop0");
  const std::vector<LinkCase> cases = {
      {"relative, into another folder", {{"OUT.LST", "elsewhere/target.lst"}}, "elsewhere/target.lst"},
      {"absolute", {{"OUT.LST", folder / "elsewhere/target.lst"}}, "elsewhere/target.lst"},
      {"a link in another folder, relative to that folder",
       {{"elsewhere/hop", "target.lst"}, {"OUT.LST", "elsewhere/hop"}},
       "elsewhere/target.lst"},
      {"a chain of 40 links", chain, "elsewhere/target.lst"},
  };
  for (const LinkCase& each : cases) {
    SCOPED_TRACE(each.what);
    std::filesystem::remove_all(folder / "elsewhere");
    std::filesystem::create_directory(folder / "elsewhere");
    for (const auto& [name, target] : each.links) {
      std::filesystem::remove(folder / name);
      std::filesystem::create_symlink(target, folder / name);
    }
    writeOldOutput(folder / each.target);
    chmod((folder / each.target).c_str(), 0640);
    std::ifstream oldReader(folder / each.target, std::ios::binary);

    ProcessResult run = runWith("");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(readWholeFile(folder / "OUT.LST") == converted) << run.out;
    std::string seenByReader((std::istreambuf_iterator<char>(oldReader)), std::istreambuf_iterator<char>());
    EXPECT_EQ(seenByReader, kOldOutput) << "written in place through the link";
    for (const auto& [name, target] : each.links) EXPECT_EQ(linkText(folder / name), target) << name;
    struct stat info {};
    lstat((folder / each.target).c_str(), &info);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(besideNames(folder.path()), "");
    EXPECT_EQ(besideNames(folder / "elsewhere"), "");
    for (const auto& [name, target] : each.links) std::filesystem::remove(folder / name);
  }

  // The output named through a linked folder.
  writeWholeFile(folder / "BRAX.CFG", config("linked/OUT.LST", "BRAX.LOG"));
  std::filesystem::create_directory_symlink("elsewhere", folder / "linked");
  writeOldOutput(folder / "elsewhere/OUT.LST");
  std::ifstream oldReader(folder / "elsewhere/OUT.LST", std::ios::binary);
  ProcessResult run = runWith("");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(readWholeFile(folder / "elsewhere/OUT.LST") == converted) << run.out;
  std::string seenByReader((std::istreambuf_iterator<char>(oldReader)), std::istreambuf_iterator<char>());
  EXPECT_EQ(seenByReader, kOldOutput);
  EXPECT_EQ(linkText(folder / "linked"), "elsewhere");
  EXPECT_EQ(besideNames(folder / "elsewhere"), "");
}

// A dangling link: the list is made where the link points, as writing
// through it would; one link more than the kernel follows, or a loop, is
// the slot's event and makes nothing.
TEST_F(Links, ADanglingLinkGetsItsTargetAndEndlessChainsNothing) {
  std::filesystem::create_symlink("elsewhere/new.lst", folder / "OUT.LST");
  ProcessResult run = runWith("");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(readWholeFile(folder / "elsewhere/new.lst") == converted) << run.out;
  EXPECT_EQ(linkText(folder / "OUT.LST"), "elsewhere/new.lst");
  EXPECT_EQ(besideNames(folder / "elsewhere"), "");

  for (int hops : {40, 2}) {  // 41 links with OUT.LST
    SCOPED_TRACE(hops);
    std::filesystem::remove(folder / "OUT.LST");
    for (int i = 0; i < hops; ++i) std::filesystem::remove(folder / ("hop" + std::to_string(i)));
    // A straight chain ending at a missing file, or a loop of two.
    for (int i = 0; i + 1 < hops; ++i)
      std::filesystem::create_symlink("hop" + std::to_string(i + 1), folder / ("hop" + std::to_string(i)));
    std::filesystem::create_symlink(hops == 2 ? "hop0" : "elsewhere/far.lst",
                                    folder / ("hop" + std::to_string(hops - 1)));
    std::filesystem::create_symlink("hop0", folder / "OUT.LST");
    ProcessResult endless = runWith("");
    EXPECT_EQ(endless.status, 0) << endless.out;
    EXPECT_NE(endless.out.find(kCannotCreate), std::string::npos) << endless.out;
    EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere/far.lst"));
    EXPECT_EQ(linkText(folder / "OUT.LST"), "hop0");
    EXPECT_EQ(besideNames(folder.path()), "");
  }
}

// In a sticky world-writable folder another user's link is not followed,
// wherever it sits on the way (the output itself, a later link of a chain,
// a folder on the output's path, the log): the slot's event, or the log's
// message, and nothing written through it or created. Links that brax's
// own user made, or the folder's owner, are followed.
TEST_F(Links, LinksPlantedInASharedFolderAreNotFollowed) {
  if (geteuid() != 0) BRAX_CANNOT_SET_UP("needs root to plant another user's links");
  std::filesystem::create_directory(folder / "shared");
  chmod((folder / "shared").c_str(), 01777);
  chmod(folder.path().c_str(), 0755);

  enum class Where { output, laterInAChain, folderOnTheWay };
  struct Planted {
    Where where;
    std::string output;  // from the test folder
  };
  const std::vector<Planted> refused = {
      {Where::output, "shared/OUT.LST"},
      {Where::laterInAChain, "shared/OUT.LST"},
      {Where::folderOnTheWay, "shared/dir/OUT.LST"},
  };
  for (bool dangling : {false, true}) {
    for (const Planted& each : refused) {
      SCOPED_TRACE(std::to_string(static_cast<int>(each.where)) + (dangling ? ", dangling" : ""));
      std::filesystem::remove_all(folder / "shared");
      std::filesystem::create_directory(folder / "shared");
      chmod((folder / "shared").c_str(), 01777);
      std::filesystem::remove(folder / "victim");
      if (!dangling) writeWholeFile(folder / "victim", "the victim's bytes\n");
      if (each.where == Where::laterInAChain) {
        plant("shared/OUT.LST", "hop", 0);
        plant("shared/hop", "../victim", kOtherUser);
      } else if (each.where == Where::folderOnTheWay) {
        std::filesystem::create_directory(folder / "elsewhere");
        if (!dangling) writeWholeFile(folder / "elsewhere/OUT.LST", "the victim's bytes\n");
        plant("shared/dir", "../elsewhere", kOtherUser);
      } else {
        plant("shared/OUT.LST", "../victim", kOtherUser);
      }
      writeWholeFile(folder / "BRAX.CFG", config(each.output, "BRAX.LOG"));
      ProcessResult run = runWith("");
      EXPECT_EQ(run.status, 0) << run.out;
      std::string shown = each.output;
      for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_NE(run.out.find("  ! Datei #1 " + shown + " kann nicht erzeugt werden."), std::string::npos)
          << run.out;
      const std::string victim = each.where == Where::folderOnTheWay ? "elsewhere/OUT.LST" : "victim";
      if (dangling) {
        EXPECT_FALSE(std::filesystem::exists(folder / victim)) << "a dangling link's target was made";
      } else {
        EXPECT_EQ(readWholeFile(folder / victim), "the victim's bytes\n");
      }
      EXPECT_EQ(besideNames(folder.path()), "");
      EXPECT_EQ(besideNames(folder / "shared"), "");
      std::filesystem::remove_all(folder / "elsewhere");
    }
  }

  // The log through another user's link: the log's message, the victim
  // untouched; the run converts all the same.
  std::filesystem::remove_all(folder / "shared");
  std::filesystem::create_directory(folder / "shared");
  chmod((folder / "shared").c_str(), 01777);
  writeWholeFile(folder / "victim", "the victim's bytes\n");
  plant("shared/brax.log", "../victim", kOtherUser);
  writeWholeFile(folder / "BRAX.CFG", config("OUT.LST", "shared/brax.log"));
  ProcessResult logged = runWith("");
  EXPECT_EQ(logged.status, 0) << logged.out;
  EXPECT_NE(logged.out.find("! Protokolldatei "), std::string::npos) << logged.out;
  EXPECT_EQ(readWholeFile(folder / "victim"), "the victim's bytes\n");
  EXPECT_TRUE(std::filesystem::exists(folder / "OUT.LST"));

  // Followed: brax's own user's link, and the link of the folder's owner.
  for (uid_t folderOwner : {uid_t{0}, kOtherUser}) {
    SCOPED_TRACE(folderOwner);
    std::filesystem::remove_all(folder / "shared");
    std::filesystem::create_directory(folder / "shared");
    ASSERT_EQ(chown((folder / "shared").c_str(), folderOwner, folderOwner == 0 ? 0 : kOtherGroup), 0);
    chmod((folder / "shared").c_str(), 01777);
    writeOldOutput(folder / "target.lst");
    plant("shared/OUT.LST", "../target.lst", folderOwner);
    writeWholeFile(folder / "BRAX.CFG", config("shared/OUT.LST", "BRAX.LOG"));
    ProcessResult run = runWith("");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(readWholeFile(folder / "target.lst") == converted) << run.out;
    EXPECT_EQ(linkText(folder / "shared/OUT.LST"), "../target.lst");
  }
}

}  // namespace
