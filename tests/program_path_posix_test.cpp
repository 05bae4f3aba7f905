// The program path on Linux: the path brax was started by, made absolute
// without resolving links, link targets read whole, and paths divided
// without a drive rule.
#include "process/program_path_posix.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "process/program_path.h"
#include "support/scratch_folder.h"

using namespace brax;

namespace {

using testsupport::ScratchFolder;

TEST(AbsolutePath, JoinsWithTheWorkingDirectoryAndDropsDotSegments) {
  struct Case {
    const char* label;
    const char* name;
    const char* workingDir;
    const char* expected;
  };
  const Case cases[] = {
      {"dot slash", "./brax", "/srv/fido", "/srv/fido/brax"},
      {"plain relative", "bin/brax", "/srv/fido", "/srv/fido/bin/brax"},
      {"parent kept for the kernel", "../x/brax", "/srv/fido", "/srv/fido/../x/brax"},
      {"absolute ignores the folder", "/usr/bin/brax", "/srv/fido", "/usr/bin/brax"},
      {"doubled slashes and dots", "/srv//fido/./brax", "/", "/srv/fido/brax"},
      {"working dir with trailing slash", "./brax", "/srv/fido/", "/srv/fido/brax"},
      {"from the root", "./brax", "/", "/brax"},
      {"colon and backslash are bytes", "./a:b\\c", "/x", "/x/a:b\\c"},
  };
  for (const Case& c : cases) {
    LongPath path;
    ASSERT_TRUE(absolutePath(c.name, c.workingDir, &path)) << c.label;
    EXPECT_EQ(path.view(), c.expected) << c.label;
    EXPECT_EQ(path.bytes[path.length], '\0') << c.label;
  }
}

TEST(AbsolutePath, FailsRatherThanCutWhenTheResultIsLongerThanAnyPath) {
  std::string folder = "/";
  while (folder.size() < LongPath::kCapacity - 10) folder += "abcdefghi/";
  LongPath path;
  // The joined path would need the closing NUL beyond the last byte.
  EXPECT_FALSE(absolutePath("./brax-name-too-long", folder, &path));
  EXPECT_EQ(path.length, 0u);
  std::string fits(LongPath::kCapacity - 1, 'a');
  fits.front() = '/';
  ASSERT_TRUE(absolutePath(fits, "", &path));
  EXPECT_EQ(path.length, LongPath::kCapacity - 1);
  EXPECT_FALSE(absolutePath(fits + "b", "", &path));
}

// The system's BRAX.CFG folder: an absolute one as configured, a relative
// one beside the executable's folder, so an installed tree moved to another
// prefix keeps its own.
TEST(SystemConfigPath, AbsoluteAsConfiguredRelativeFromTheExecutablesFolder) {
  struct Case {
    const char* label;
    const char* configured;
    const char* executable;
    const char* expected;  // null: no folder
  };
  const Case cases[] = {
      {"the package's", "/etc/brax", "/usr/bin/brax", "/etc/brax"},
      {"under the prefix", "../etc/brax", "/usr/local/bin/brax", "/usr/local/bin/../etc/brax"},
      {"a moved prefix", "../etc/brax", "/opt/p/bin/brax", "/opt/p/bin/../etc/brax"},
      {"an executable with no folder", "../etc/brax", "brax", nullptr},
  };
  for (const Case& c : cases) {
    LongPath folder;
    bool made = systemConfigPath(c.configured, c.executable, &folder);
    EXPECT_EQ(made, c.expected != nullptr) << c.label;
    if (made) {
      EXPECT_EQ(folder.view(), c.expected) << c.label;
    }
  }
}

TEST(LinkTarget, IsReadWholeBeyond255BytesAndFailsForNoLink) {
  ScratchFolder dir("link");
  const std::string link = dir / "exe";
  std::string target = "/";
  for (int i = 0; target.size() < 300; ++i) target += "dir" + std::to_string(i) + "/";
  target += "brax";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  LongPath read;
  ASSERT_TRUE(linkTarget(link.c_str(), &read));
  EXPECT_EQ(read.view(), target);
  EXPECT_FALSE(linkTarget((dir / "missing").c_str(), &read));
  EXPECT_EQ(read.length, 0u);
  EXPECT_FALSE(linkTarget(dir.path().c_str(), &read));  // a folder is no link
}

TEST(StartedProgramPath, NamesTheRunningTestProgram) {
  LongPath path;
  ASSERT_TRUE(startedProgramPath(&path));
  ASSERT_EQ(path.bytes[0], '/');
  const std::string name = "/brax_tests";
  ASSERT_GE(path.length, name.size());
  EXPECT_EQ(path.view().substr(path.length - name.size()), name);
}

TEST(ProgramPath, IsTheFullPathOfTheRunningExecutable) {
  captureProgramPath();
  std::string path(programPath().view());
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  const std::string name = "/brax_tests";
  ASSERT_GE(path.size(), name.size());
  EXPECT_EQ(path.substr(path.size() - name.size()), name);
}

TEST(SplitPath, PosixHasNoDriveLettersAndAFullPathFitsIn255Bytes) {
  SplitPath parts = splitPath(BoundedText("/opt/x:y/brax"));
  EXPECT_EQ(parts.directory.view(), "\\opt\\x:y\\");
  EXPECT_EQ(parts.name.view(), "brax");
  // The drive rule adds two bytes at most before the cut; the cut is the
  // one of the directory text.
  std::string colons(255, ':');
  SplitPath cut = splitPathWith(BoundedText(colons), true);
  EXPECT_EQ(cut.directory.view(), "::");
  EXPECT_EQ(cut.name.view(), std::string(254, ':'));
}

}  // namespace
