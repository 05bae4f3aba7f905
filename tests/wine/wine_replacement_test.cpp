// Where brax.exe puts a new list, under Wine: over the file the output's
// name really leads to (the spelling it has, a short 8.3 name, a Linux
// symbolic link to a file or a folder), whatever the length of the name,
// with the old list's attributes and others' access; and only a killed
// run's own leftovers are removed beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "call_counts.h"
#include "process_runner.h"
#include "scratch_folder.h"
#include "wine_support.h"
#include "set_up_or_fail.h"

using testsupport::ProcessResult;
using testsupport::readWholeFile;
using testsupport::runShell;
using testsupport::ScratchFolder;
using testsupport::shellQuote;
using testsupport::writeWholeFile;
using winetest::convertedByLinux;
using winetest::kOldOutput;
using winetest::kSourceDir;
using winetest::kWindowsBuild;
using winetest::kWine;
using winetest::putOldOutput;
using winetest::runInConsole;
using winetest::slotLines;

namespace {

namespace fs = std::filesystem;

// The file's identity, through any link; 0 when there is none.
ino_t identityOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

mode_t bitsOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The names in a folder, links not followed.
std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A folder with brax.exe and one input, IN<n>.TXT for every slot; the
// bytes every slot converts it to.
std::string layOutInputs(const ScratchFolder& folder, int slots) {
  fs::copy_file(kWindowsBuild + "/brax.exe", folder / "brax.exe");
  ScratchFolder reference("wine-names-reference");
  fs::copy_file(kSourceDir + "/examples/pnt24.360", reference / "IN1.TXT");
  writeWholeFile(reference / "BRAX.CFG", slotLines(1, "out1.txt"));
  for (int n = 1; n <= slots; ++n) fs::copy_file(reference / "IN1.TXT", folder / ("IN" + std::to_string(n) + ".TXT"));
  return convertedByLinux(reference, {"OUT1.TXT"})[0];
}

// Each output named in BRAX.CFG as `configured`, its old list the file at
// `real` (the folder's path + `real`): the new list replaces that file
// whole (a new file, so not written in place), the names of every folder
// stay as they were, and nothing is left beside.
TEST(WindowsReplacement, AListIsReplacedWholeWhereItsNameLeads) {
  ScratchFolder folder("wine-names");
  struct Case {
    const char* label;
    std::string configured;
    std::string real;
  };
  const std::string longFolder = std::string(120, 'f') + "/" + std::string(112, 'g');
  const std::string longName = std::string(226, 'n') + ".txt";
  std::vector<Case> cases = {
      {"a spelling of its own", "out1.lst", "out1.lst"},
      {"a short name", "", "longname-list.txt"},
      {"a link to a file elsewhere", "link.txt", "other/target.txt"},
      {"a file in a linked folder", "linked\\out4.lst", "real/out4.lst"},
      // A folder so long that not even a bare suffix fits MAX_PATH beside
      // the list in the form BRAX.CFG gives it.
      {"a long folder", std::string(120, 'f') + "\\" + std::string(112, 'g') + "\\o5.txt", longFolder + "/o5.txt"},
      // A name that leaves no room for the suffix in the folder.
      {"a long name", longName, longName},
  };
  // Windows XP has no symbolic links to files; Wine shows a Linux one as
  // a plain file, which the build behaving as on XP replaces.
  if (winetest::kWindowsAsXp) cases.erase(cases.begin() + 2);
  const std::string converted = layOutInputs(folder, static_cast<int>(cases.size()));
  fs::create_directories(folder / "other");
  fs::create_directories(folder / "real");
  fs::create_directories(folder / longFolder);
  fs::create_symlink("other/target.txt", folder / "link.txt");
  fs::create_directory_symlink("real", folder / "linked");
  std::vector<ino_t> before;
  for (const Case& c : cases) {
    putOldOutput(folder / c.real);
    before.push_back(identityOf(folder / c.real));
  }
  // Wine makes up the 8.3 name of a long one.
  const std::string shortPath =
      runShell(shellQuote(kWine) + " winepath -s " + shellQuote(folder / "longname-list.txt")).out;
  cases[1].configured = fs::path(shortPath.substr(0, shortPath.find_last_not_of("\r\n") + 1)).filename().string();
  ASSERT_NE(cases[1].configured, "longname-list.txt") << shortPath;
  std::string config;
  for (std::size_t i = 0; i < cases.size(); ++i) config += slotLines(static_cast<int>(i + 1), cases[i].configured);
  writeWholeFile(folder / "BRAX.CFG", config);
  const std::set<std::string> names = namesIn(folder.path());

  ProcessResult run = runInConsole(folder.path(), "brax.exe");
  EXPECT_EQ(run.status, 0) << run.out;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_TRUE(readWholeFile(folder / c.real) == converted) << c.label;
    EXPECT_NE(identityOf(folder / c.real), before[i]) << c.label << ": written in place";
    const std::string where = fs::path(folder / c.real).parent_path().string();
    EXPECT_EQ(winetest::besideFile(where), "") << c.label;
  }
  EXPECT_EQ(namesIn(folder.path()), names);
  EXPECT_EQ(namesIn(folder / "real"), std::set<std::string>{"out4.lst"});
  if (!winetest::kWindowsAsXp) {
    ASSERT_TRUE(fs::is_symlink(folder / "link.txt"));
    EXPECT_EQ(fs::read_symlink(folder / "link.txt"), "other/target.txt");
    EXPECT_EQ(namesIn(folder / "other"), std::set<std::string>{"target.txt"});
  }
  EXPECT_TRUE(fs::is_symlink(folder / "linked"));
}

// What Windows shows of a file's attributes ("A    H   Z:\...").
std::string attributesOf(const std::string& folder, const std::string& name) {
  const std::string shown = runShell(shellQuote(kWine) + " cmd /c attrib " + name, folder).out;
  return shown.substr(0, shown.find(':') == std::string::npos ? 0 : shown.find(':') - 1);
}

// The new list is hidden where the old one was, and others get no access
// to it where they had none. Wine keeps Windows's access list in the Unix
// bits: what others may do comes through; a list whose access is what a
// new file gets anyway keeps its bits exactly.
TEST(WindowsReplacement, ANewListTakesTheOldOnesAttributesAndOthersAccess) {
  ScratchFolder folder("wine-looks");
  const std::string converted = layOutInputs(folder, 3);
  writeWholeFile(folder / "BRAX.CFG", slotLines(1, "out1.txt") + slotLines(2, "out2.txt") + slotLines(3, "out3.txt"));
  for (const char* name : {"OUT1.TXT", "OUT2.TXT", "OUT3.TXT"}) putOldOutput(folder / name);
  ASSERT_EQ(runShell(shellQuote(kWine) + " cmd /c attrib +h OUT1.TXT", folder.path()).status, 0);
  ASSERT_NE(attributesOf(folder.path(), "OUT1.TXT").find('H'), std::string::npos);
  fs::permissions(folder / "OUT2.TXT", fs::perms(0640));
  fs::permissions(folder / "OUT3.TXT", fs::perms(0644));
  const ino_t before = identityOf(folder / "OUT1.TXT");

  ProcessResult run = runInConsole(folder.path(), "brax.exe");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(readWholeFile(folder / "OUT1.TXT") == converted);
  EXPECT_NE(identityOf(folder / "OUT1.TXT"), before) << "written in place";
  EXPECT_NE(attributesOf(folder.path(), "OUT1.TXT").find('H'), std::string::npos);
  EXPECT_TRUE(readWholeFile(folder / "OUT2.TXT") == converted);
  EXPECT_EQ(bitsOf(folder / "OUT2.TXT") & 07, 0u) << std::oct << bitsOf(folder / "OUT2.TXT");
  EXPECT_TRUE(readWholeFile(folder / "OUT3.TXT") == converted);
  EXPECT_EQ(bitsOf(folder / "OUT3.TXT"), 0644u) << std::oct << bitsOf(folder / "OUT3.TXT");
}

// A killed run's new lists beside the output go, in either form and any
// spelling of the list's name; names that only look alike, a folder, a
// second name of another file and a Linux symbolic link named like one stay,
// and what they lead to is untouched.
TEST(WindowsReplacement, OnlyAKilledRunsOwnLeftoversAreRemoved) {
  ScratchFolder folder("wine-leftovers");
  const std::string converted = layOutInputs(folder, 1);
  writeWholeFile(folder / "BRAX.CFG", slotLines(1, "out1.txt"));
  putOldOutput(folder / "OUT1.TXT");
  fs::create_directory(folder / "elsewhere");
  writeWholeFile(folder / "elsewhere/victim.txt", "somebody's list");
  writeWholeFile(folder / "elsewhere/second.txt", "somebody else's list");
  const std::vector<std::string> leftovers = {"out1.txt.brax-new-00000000000000aa", ".brax-new-00000000000000ab"};
  const std::vector<std::string> others = {
      "OUT1.TXT.brax-newsletter.txt",           "OUT1.TXT.brax-new.keep",
      "OUT1.TXT.brax-new-notes",                "OUT1.TXT.brax-new-00000000000000aa.keep",
      "OUT1.TXT.brax-new-0000000000000aa",      "OUT1.TXT.brax-new-00000000000000AA",
      ".brax-new-00000000000000ab.txt"};
  for (const std::string& name : leftovers) writeWholeFile(folder / name, "a killed run's half list");
  for (const std::string& name : others) writeWholeFile(folder / name, "somebody's");
  fs::create_directory(folder / "OUT1.TXT.brax-new-00000000000000ac");
  // (Windows XP has no symbolic links to files.)
  if (!winetest::kWindowsAsXp) {
    fs::create_symlink(folder / "elsewhere/victim.txt", folder / "OUT1.TXT.brax-new-00000000000000ad");
  }
  fs::create_hard_link(folder / "elsewhere/second.txt", folder / "OUT1.TXT.brax-new-00000000000000ae");
  std::set<std::string> kept = namesIn(folder.path());
  for (const std::string& name : leftovers) kept.erase(name);

  ProcessResult run = runInConsole(folder.path(), "brax.exe");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(readWholeFile(folder / "OUT1.TXT") == converted);
  EXPECT_EQ(namesIn(folder.path()), kept);
  for (const std::string& name : others) EXPECT_EQ(readWholeFile(folder / name), "somebody's") << name;
  EXPECT_EQ(readWholeFile(folder / "elsewhere/victim.txt"), "somebody's list");
  EXPECT_EQ(readWholeFile(folder / "elsewhere/second.txt"), "somebody else's list");
}

// Keeps a folder marked append-only (chattr +a: files may be made in it,
// none renamed or removed) while it lives.
class AppendOnlyFolder {
 public:
  explicit AppendOnlyFolder(const std::string& path) : path_(path) {
    set_ = runShell("chattr +a " + shellQuote(path_)).status == 0;
  }
  ~AppendOnlyFolder() {
    if (set_) runShell("chattr -a " + shellQuote(path_));
  }
  AppendOnlyFolder(const AppendOnlyFolder&) = delete;
  AppendOnlyFolder& operator=(const AppendOnlyFolder&) = delete;
  bool set() const { return set_; }

 private:
  std::string path_;
  bool set_ = false;
};

// A rename refused for good (access denied, with nobody holding the old
// list) is the slot's event at once, not waited out as a brief hold, and
// the new list goes: the old list stays and nothing is left beside it.
TEST(WindowsReplacement, ARenameRefusedForGoodIsTheSlotsEventAndLeavesNoCopy) {
  ScratchFolder folder("wine-refused");
  layOutInputs(folder, 1);
  fs::copy_file(winetest::windowsTool("brax_sweep"), folder / "brax_sweep.exe");
  writeWholeFile(folder / "BRAX.CFG", "LOGFILE brax.log\r\n" + slotLines(1, "out1.txt"));
  putOldOutput(folder / "OUT1.TXT");
  ScratchFolder counts("wine-refused-counts");
  const std::string inner = "BRAX_FAULT=MoveFileExW:1+:ERROR_ACCESS_DENIED BRAX_FAULT_COUNTS=" +
                            shellQuote("Z:" + (counts / "counts.txt")) + " " + shellQuote(kWine) +
                            " brax_sweep.exe";
  ProcessResult run = runShell("script -qec " + shellQuote(inner) + " /dev/null", folder.path());
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(readWholeFile(folder / "OUT1.TXT"), kOldOutput);
  const std::vector<std::string> log = winetest::logLines(readWholeFile(folder / "BRAX.LOG"));
  EXPECT_NE(std::find(log.begin(), log.end(), "! BRAX Datei #1 OUT1.TXT kann nicht erzeugt werden."), log.end())
      << readWholeFile(folder / "BRAX.LOG");
  EXPECT_EQ(winetest::besideFile(folder.path()), "");
  // Tried, then once more (a holder may have let go in between): a brief
  // hold would be tried for about two seconds.
  EXPECT_EQ(testsupport::readCallCounts(counts / "counts.txt")["MoveFileExW"], 2);
}

// Under Wine a Linux folder marked append-only takes new files but lets
// none be renamed or removed, and a Windows program cannot see the mark:
// the first run's new list cannot be put in place, and it cannot be
// removed either. It is emptied, so no copy of the list stays; the next
// run, finding a leftover it cannot remove, writes the list in place and
// leaves nothing more.
TEST(WindowsReplacement, AFolderThatKeepsItsEntriesGetsNoCopyOfTheList) {
  ScratchFolder folder("wine-append-only");
  const std::string converted = layOutInputs(folder, 1);
  writeWholeFile(folder / "BRAX.CFG", "LOGFILE brax.log\r\n" + slotLines(1, "out1.txt"));
  putOldOutput(folder / "OUT1.TXT");
  writeWholeFile(folder / "BRAX.LOG", "");
  AppendOnlyFolder marked(folder.path());
  if (!marked.set()) BRAX_CANNOT_SET_UP("no chattr +a here (needs root and a file system that has it)");

  ProcessResult first = runInConsole(folder.path(), "brax.exe");
  EXPECT_EQ(first.status, 0) << first.out;
  EXPECT_EQ(readWholeFile(folder / "OUT1.TXT"), kOldOutput);
  const std::string left = winetest::besideFile(folder.path());
  if (!left.empty()) {
    EXPECT_EQ(readWholeFile(left), "") << left << " holds a copy of the list";
  }

  ProcessResult second = runInConsole(folder.path(), "brax.exe");
  EXPECT_EQ(second.status, 0) << second.out;
  EXPECT_TRUE(readWholeFile(folder / "OUT1.TXT") == converted) << second.out;
  EXPECT_EQ(winetest::besideFile(folder.path(), left), "");
}

}  // namespace
