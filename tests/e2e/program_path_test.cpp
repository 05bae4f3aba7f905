// Where brax looks for BRAX.CFG on Linux: the folder of the path it was
// started by, a symbolic link kept as a link, so one installed brax serves
// any number of systems; the executable file's own folder when it was
// started by a bare name or by an argv[0] that does not name it. A program
// path longer than 255 bytes is not used at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "e2e_support.h"
#include "support/process_runner.h"
#include "support/scratch_folder.h"

namespace {

using testsupport::ProcessResult;
using testsupport::readWholeFile;
using testsupport::runProcess;
using testsupport::runShell;
using testsupport::shellQuote;
using testsupport::writeWholeFile;

const char kNotFound[] = "  ? Konfigurationsdatei BRAX.CFG nicht gefunden.";
const char kReading[] = "  > lese Konfiguration [";

std::string list3d(const std::string& boss) {
  return "Zone,2,Europe,Bonn,Koordinator,-Unpublished-,300,\r\n"
         "Host,999," + boss + ",Bonn,Boss,-Unpublished-,300,\r\n"
         ",1,Point_Eins,Bonn,Point_Eins,-Unpublished-,300,\r\n\x1A";
}

std::string list4d(const std::string& boss) {
  return "Boss," + boss + "\r\n,1,Point_Eins,Bonn,Point_Eins,-Unpublished-,300,\r\n\x1A";
}

// Gives `dir` a BRAX.CFG that converts its own IN.LST into OUT.LST and logs
// to BRAX.LOG, all by full names, so whichever folder brax runs in, the log
// shows whose configuration it read.
void makeSystem(const std::string& dir, const std::string& boss) {
  std::filesystem::create_directories(dir);
  writeWholeFile(dir + "/BRAX.CFG", "NODELIST3D_1 " + dir + "/IN.LST\r\nNODELIST4D_1 " + dir +
                                        "/OUT.LST\r\nZONE_1 DETECT\r\nLOGFILE " + dir + "/BRAX.LOG\r\n");
  writeWholeFile(dir + "/IN.LST", list3d(boss));
}

// The configuration's values are upper-cased, the names in the log too.
std::string upper(std::string text) {
  for (char& byte : text) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  }
  return text;
}

bool logged(const std::string& dir) { return readWholeFile(dir + "/BRAX.LOG") != "<missing>"; }

// Runs `target` through bash with argv[0] set to `name`.
ProcessResult runNamed(const std::string& name, const std::string& target, const std::string& dir) {
  return runShell("exec bash -c " + shellQuote("exec -a " + shellQuote(name) + " " + shellQuote(target)), dir);
}

// bin/ holds one copy of brax and a configuration of its own; the systems
// a/ and b/ each hold a link to it and theirs; elsewhere/ holds nothing.
class SharedBrax : public testing::Test {
 public:
  SharedBrax() {
    makeSystem(bin(), "2:100/1");
    makeSystem(a(), "2:250/300");
    makeSystem(b(), "2:251/400");
    std::filesystem::create_directories(elsewhere());
    std::filesystem::copy_file(e2e::braxPath(), bin() + "/brax");
    std::filesystem::create_symlink(bin() + "/brax", a() + "/brax");
    std::filesystem::create_symlink(bin() + "/brax", b() + "/brax");
  }
  std::string bin() const { return root_ / "bin"; }
  std::string a() const { return root_ / "a"; }
  std::string b() const { return root_ / "b"; }
  std::string elsewhere() const { return root_ / "elsewhere"; }

 private:
  testsupport::ScratchFolder root_{"shared"};
};

TEST_F(SharedBrax, EachSystemsLinkConvertsItsOwnListsAndWritesItsOwnLog) {
  ProcessResult first = runProcess("./brax", {}, a());
  ProcessResult second = runProcess(b() + "/brax", {}, elsewhere());
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  ASSERT_EQ(second.status, 0) << second.out << second.err;

  EXPECT_EQ(readWholeFile(a() + "/OUT.LST"), list4d("2:250/300"));
  EXPECT_EQ(readWholeFile(b() + "/OUT.LST"), list4d("2:251/400"));
  EXPECT_EQ(readWholeFile(bin() + "/OUT.LST"), "<missing>");
  std::string logA = readWholeFile(a() + "/BRAX.LOG");
  std::string logB = readWholeFile(b() + "/BRAX.LOG");
  EXPECT_NE(logA.find("Datei #1 " + upper(a()) + "/IN.LST zu 100.0% bearbeitet.\r\n"), std::string::npos) << logA;
  EXPECT_NE(logB.find("Datei #1 " + upper(b()) + "/IN.LST zu 100.0% bearbeitet.\r\n"), std::string::npos) << logB;
  EXPECT_EQ(logA.find(upper(b())), std::string::npos) << logA;
  EXPECT_EQ(logB.find(upper(a())), std::string::npos) << logB;
  EXPECT_FALSE(logged(bin()));
}

TEST_F(SharedBrax, TheFolderIsThatOfThePathItWasStartedByOrElseOfTheExecutable) {
  std::filesystem::create_symlink("/nowhere/brax", a() + "/stale");
  struct Case {
    const char* label;
    ProcessResult (*start)(const SharedBrax&);
    std::string (SharedBrax::*expected)() const;
  };
  const Case cases[] = {
      {"a link by its full path", [](const SharedBrax& t) { return runProcess(t.a() + "/brax", {}, t.elsewhere()); },
       &SharedBrax::a},
      {"a link as ./brax", [](const SharedBrax& t) { return runProcess("./brax", {}, t.b()); }, &SharedBrax::b},
      {"a link by a relative path with ..",
       [](const SharedBrax& t) { return runProcess("../b/brax", {}, t.a()); }, &SharedBrax::b},
      {"a bare name found on PATH",
       [](const SharedBrax& t) { return runShell("PATH=" + shellQuote(t.a()) + " brax", t.elsewhere()); },
       &SharedBrax::bin},
      {"argv[0] a path to nothing",
       [](const SharedBrax& t) { return runNamed("/nowhere/brax", t.a() + "/brax", t.elsewhere()); },
       &SharedBrax::bin},
      {"argv[0] a link pointing nowhere",
       [](const SharedBrax& t) { return runNamed(t.a() + "/stale", t.a() + "/brax", t.elsewhere()); },
       &SharedBrax::bin},
      {"argv[0] a bare name on no PATH",
       [](const SharedBrax& t) { return runNamed("no-such-brax", t.a() + "/brax", t.elsewhere()); },
       &SharedBrax::bin},
      {"argv[0] another program",
       [](const SharedBrax& t) { return runNamed("/bin/sh", t.a() + "/brax", t.elsewhere()); }, &SharedBrax::bin},
  };
  const std::vector<std::string> systems = {bin(), a(), b()};
  for (const Case& c : cases) {
    for (const std::string& dir : systems) std::filesystem::remove(dir + "/BRAX.LOG");
    ProcessResult result = c.start(*this);
    ASSERT_EQ(result.status, 0) << c.label << "\n" << result.out << result.err;
    EXPECT_NE(result.out.find(kReading), std::string::npos) << c.label << "\n" << result.out;
    const std::string expected = (this->*c.expected)();
    for (const std::string& dir : systems) EXPECT_EQ(logged(dir), dir == expected) << c.label << ": " << dir;
  }
}

// BRAX.CFG that is no readable file is missing; one that is a link is read
// through it.
TEST_F(SharedBrax, AConfigurationThatIsNoFileIsMissingAndALinkIsFollowed) {
  const std::string cfg = a() + "/BRAX.CFG";
  struct Case {
    const char* label;
    void (*make)(const std::string& cfg, const std::string& other);
    bool read;
  };
  const Case cases[] = {
      {"a folder", [](const std::string& path, const std::string&) { std::filesystem::create_directory(path); },
       false},
      {"a link pointing nowhere",
       [](const std::string& path, const std::string&) { std::filesystem::create_symlink("/nowhere/BRAX.CFG", path); },
       false},
      {"a link to a folder",
       [](const std::string& path, const std::string& other) { std::filesystem::create_directory_symlink(other, path); },
       false},
      {"a link to b's configuration",
       [](const std::string& path, const std::string& other) {
         std::filesystem::create_symlink(other + "/BRAX.CFG", path);
       },
       true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(cfg);
    std::filesystem::remove(b() + "/BRAX.LOG");
    c.make(cfg, b());
    ProcessResult result = runProcess("./brax", {}, a());
    EXPECT_EQ(result.status, 0) << c.label << "\n" << result.out << result.err;
    EXPECT_EQ(result.out.find(kNotFound) != std::string::npos, !c.read) << c.label << "\n" << result.out;
    EXPECT_EQ(logged(b()), c.read) << c.label;  // b's configuration logs into b
    EXPECT_FALSE(logged(a())) << c.label;
  }
}

// A path of more than 255 bytes cut inside a folder's name would name that
// folder's parent; the parent's BRAX.CFG must not be read.
TEST(LongProgramPath, APathLongerThan255BytesFindsNoConfiguration) {
  testsupport::ScratchFolder root("long");
  std::string parent = root.path() + "/";
  parent.append(200 - parent.size(), 'p');
  const std::string deep = parent + "/" + std::string(100, 'q');
  const std::string exe = deep + "/brax";
  ASSERT_LT(parent.size() + 1, 255u);
  ASSERT_GT(exe.size(), 255u);
  ASSERT_EQ(exe.substr(0, 255).rfind('/'), parent.size());  // the cut falls inside the long name
  makeSystem(parent, "2:100/1");
  std::filesystem::create_directories(deep);
  std::filesystem::copy_file(e2e::braxPath(), exe);
  // A short link to the long executable is a short path: it is used.
  const std::string shortDir = root / "short";
  makeSystem(shortDir, "2:250/300");
  std::filesystem::create_symlink(exe, shortDir + "/brax");

  struct Case {
    const char* label;
    ProcessResult result;
    bool readsShort;
  };
  const Case cases[] = {
      {"by its full path", runProcess(exe, {}, root.path()), false},
      {"from a working folder that has a BRAX.CFG", runProcess(exe, {}, parent), false},
      {"as ./brax from its folder", runProcess("./brax", {}, deep), false},
      {"by bare name on PATH", runShell("PATH=" + shellQuote(deep) + " brax", root.path()), false},
      {"through a short link", runProcess(shortDir + "/brax", {}, root.path()), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result.status, 0) << c.label << "\n" << c.result.out << c.result.err;
    EXPECT_EQ(c.result.out.find(kNotFound) != std::string::npos, !c.readsShort) << c.label << "\n" << c.result.out;
  }
  EXPECT_FALSE(logged(parent));
  EXPECT_EQ(readWholeFile(parent + "/OUT.LST"), "<missing>");
  EXPECT_EQ(readWholeFile(shortDir + "/OUT.LST"), list4d("2:250/300"));
}

// A program path that fits 255 bytes in a folder so deep that
// "BRAX.CFG" beside it does not: the cut name ("BRAX.C") is never read as
// the configuration.
TEST(LongProgramPath, AConfigurationPathThatWouldBeCutIsNotRead) {
  testsupport::ScratchFolder root("cut");
  std::string deep = root.path() + "/";
  deep.append(248 - deep.size(), 'c');
  const std::string exe = deep + "/brax";
  ASSERT_LE(exe.size(), 255u);
  ASSERT_EQ((deep + "/BRAX.CFG").substr(0, 255), deep + "/BRAX.C");
  std::filesystem::create_directories(deep);
  std::filesystem::copy_file(e2e::braxPath(), exe);
  writeWholeFile(deep + "/BRAX.C", "NODELIST3D_1 IN.LST\r\nNODELIST4D_1 OUT.LST\r\nLOGFILE BRAX.LOG\r\n");
  writeWholeFile(deep + "/IN.LST", list3d("2:250/300"));

  ProcessResult run = runProcess("./brax", {}, deep);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find(kNotFound), std::string::npos) << run.out;
  EXPECT_EQ(readWholeFile(deep + "/OUT.LST"), "<missing>");
}

}  // namespace

namespace {

// Whether a configuration line sets something: a key at its first byte.
bool setsAnything(const std::string& config) {
  return std::regex_search(config, std::regex("(^|\n)[A-Za-z]"));
}

// The crontab line everyone writes, `cd /srv/fido && brax`, starts an
// installed brax by its bare name: with no BRAX.CFG beside the executable it
// reads <sysconfdir>/brax/BRAX.CFG, which `cmake --install --prefix P` puts
// in P/etc/brax with every setting commented out and never overwrites.
TEST(InstalledBrax, ByBareNameItReadsTheSystemConfigurationWhenNoneLiesBesideIt) {
  if (std::string_view(BRAX_SYSTEM_CONFIG_DIR).front() == '/') {
    GTEST_SKIP() << "this tree keeps the system's BRAX.CFG in " BRAX_SYSTEM_CONFIG_DIR
                    ", outside any prefix: scripts/test-package.sh tries that one";
  }
  testsupport::ScratchFolder root("prefix");
  const std::string prefix = root / "usr";
  const std::string install = shellQuote(BRAX_CMAKE) + " --install " + shellQuote(BRAX_BUILD_DIR) +
                              " --prefix " + shellQuote(prefix) + " >/dev/null";
  ProcessResult installed = runShell(install);
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
  const std::string bin = prefix + "/bin";
  const std::string systemCfg = prefix + "/etc/brax/BRAX.CFG";
  const std::string shipped = readWholeFile(systemCfg);
  ASSERT_NE(shipped, "<missing>");
  EXPECT_FALSE(setsAnything(shipped)) << shipped;
  EXPECT_NE(shipped.find("\n;NODELIST3D_1 pnt24.999\n"), std::string::npos) << "the example, commented out";
  ProcessResult idle = runShell("PATH=" + shellQuote(bin) + " brax", root.path());
  EXPECT_EQ(idle.status, 0);
  EXPECT_NE(idle.out.find(kReading), std::string::npos) << "the shipped file is read and sets nothing\n"
                                                        << idle.out;

  // The sysop's own settings, for the system in srv-fido; beside/ is another
  // system whose BRAX.CFG may lie beside the executable.
  const std::string system = root / "srv-fido";
  const std::string beside = root / "beside";
  makeSystem(system, "2:250/300");
  makeSystem(beside, "2:251/400");
  std::filesystem::copy_file(system + "/BRAX.CFG", systemCfg,
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(runShell(install).status, 0);
  EXPECT_EQ(readWholeFile(systemCfg), readWholeFile(system + "/BRAX.CFG")) << "a second install keeps it";

  struct Case {
    const char* label;
    std::string command;
    bool besideExecutable;  // beside/'s BRAX.CFG copied next to bin/brax
    std::string reads;      // whose configuration is read; empty: none
  };
  const Case cases[] = {
      {"bare name, nothing beside the executable", "PATH=" + shellQuote(bin) + " brax", false, system},
      {"bare name, a BRAX.CFG beside the executable", "PATH=" + shellQuote(bin) + " brax", true, beside},
      {"by its full path: that folder only", shellQuote(bin + "/brax"), false, ""},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(bin + "/BRAX.CFG");
    if (c.besideExecutable) std::filesystem::copy_file(beside + "/BRAX.CFG", bin + "/BRAX.CFG");
    for (const std::string& dir : {system, beside}) std::filesystem::remove(dir + "/BRAX.LOG");
    ProcessResult run = runShell(c.command, root.path());
    EXPECT_EQ(run.status, 0) << c.label << "\n" << run.out << run.err;
    EXPECT_EQ(run.out.find(kNotFound) == std::string::npos, !c.reads.empty()) << c.label << "\n" << run.out;
    for (const std::string& dir : {system, beside})
      EXPECT_EQ(logged(dir), dir == c.reads) << c.label << ": " << dir;
  }
  EXPECT_EQ(readWholeFile(system + "/OUT.LST"), list4d("2:250/300"));
}

}  // namespace
