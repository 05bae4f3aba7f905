// The program path on Windows: the module's full path with its drive.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <string_view>

#include "process/program_path.h"

using namespace brax;

namespace {

// The capture has to come before programPath() is read. The expected text is asked of Windows
// directly, and a path longer than 255 bytes is not compared.
TEST(ProgramPathWindows, IsTheFullPathWithItsDrive) {
  captureProgramPath();
  char expected[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, expected, sizeof expected);
  ASSERT_GT(length, 0u);
  if (length <= 255) {
    EXPECT_EQ(programPath().view(), std::string_view(expected, length));
  }
  SplitPath parts = splitPath(programPath());
  ASSERT_GE(parts.directory.length(), 3);
  EXPECT_EQ(parts.directory.at(2), ':');
  EXPECT_EQ(parts.directory.at(parts.directory.length()), '\\');
  EXPECT_EQ(parts.extension.view().size(), 4u);
}

}  // namespace
