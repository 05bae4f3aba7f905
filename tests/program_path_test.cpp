// The division of a path into folder, name and extension, with the drive
// rule on and off.
#include "process/program_path.h"

#include <gtest/gtest.h>

using namespace brax;

namespace {

// One path and the three parts it must divide into. driveRule is handed to splitPathWith, so both
// settings are tested on any platform.
struct SplitRow {
  const char* label;
  const char* path;
  bool driveRule;
  const char* directory;
  const char* name;
  const char* extension;
};

TEST(SplitPath, DividesIntoDirectoryNameAndExtension) {
  const SplitRow rows[] = {
      {"full path", "C:\\FIDO\\BIN\\CONV.EXE", true, "C:\\FIDO\\BIN\\", "CONV", ".EXE"},
      {"slashes", "C:/FIDO/BIN/CONV.EXE", true, "C:\\FIDO\\BIN\\", "CONV", ".EXE"},
      {"bare name", "CONV.EXE", true, "", "CONV", ".EXE"},
      {"drive only", "C:CONV.EXE", true, "C:", "CONV", ".EXE"},
      {"drive only, no drive rule", "C:CONV.EXE", false, "", "C:CONV", ".EXE"},
      {"dot in a directory", "C:\\FIDO.D\\CONV", true, "C:\\FIDO.D\\", "CONV", ""},
      {"two dots", "C:\\FIDO\\LIST.TAR.GZ", true, "C:\\FIDO\\", "LIST.TAR", ".GZ"},
      {"directory only", "C:\\FIDO\\", true, "C:\\FIDO\\", "", ""},
      {"empty", "", true, "", "", ""},
      {"share", "\\\\server\\share\\x", true, "\\\\server\\share\\", "x", ""},
      {"dot file", ".profile", true, "", "", ".profile"},
      {"POSIX path with ':'", "/opt/x:y/brax", false, "\\opt\\x:y\\", "brax", ""},
      {"POSIX path with ':', drive rule", "/opt/x:y/brax", true, "\\:y\\", "brax", ""},
  };
  for (const SplitRow& row : rows) {
    SplitPath parts = splitPathWith(BoundedText(row.path), row.driveRule);
    EXPECT_EQ(parts.directory.view(), row.directory) << row.label;
    EXPECT_EQ(parts.name.view(), row.name) << row.label;
    EXPECT_EQ(parts.extension.view(), row.extension) << row.label;
  }
}

}  // namespace
