// The file layer's Windows side: share mode 0, the stored error numbers,
// both separators, the null device, directory listings.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/error_numbers.h"
#include "os_file_reads.h"
#include "runtime/os_file.h"
#include "support/scratch_folder.h"

using namespace brax;

namespace {

using testsupport::readWholeFile;
using testsupport::ScratchFolder;
using testsupport::writeWholeFile;

TEST(OsFileWindows, ErrorNumbersOfFailedOpens) {
  ScratchFolder dir;
  writeWholeFile(dir / "present.txt", "x");
  struct Case {
    const char* label;
    std::string name;
    os::OpenMode mode;
    std::uint16_t code;
  };
  const Case cases[] = {
      {"missing file", dir / "missing.txt", os::OpenMode::read, kFileNotFound},
      {"append to a missing file", dir / "missing.txt", os::OpenMode::appendWrite, kFileNotFound},
      {"missing folder", dir / "nofolder/x.txt", os::OpenMode::read, kPathNotFound},
      {"create in a missing folder", dir / "nofolder/x.txt", os::OpenMode::createWrite, kPathNotFound},
      {"a folder", dir.path(), os::OpenMode::read, kAccessDenied},
      {"slashes as separators", dir / "present.txt", os::OpenMode::read, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(openOnly(c.name, c.mode), c.code) << c.label;
}

TEST(OsFileWindows, ShareModeZeroKeepsEveryOtherOpenOutAndNeverEmptiesAHeldFile) {
  ScratchFolder dir;
  const std::string path = dir / "held.txt";
  writeWholeFile(path, "keep me");
  os::Handle held = os::kNoHandle;
  ASSERT_EQ(os::openFile(path.c_str(), os::OpenMode::read, &held), 0);
  EXPECT_EQ(openOnly(path, os::OpenMode::read), kAccessDenied);
  EXPECT_EQ(openOnly(path, os::OpenMode::createWrite), kAccessDenied);
  EXPECT_EQ(openOnly(path, os::OpenMode::appendWrite), kAccessDenied);
  // Another program's open without sharing fails the same way.
  HANDLE other = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  os::closeFile(held);
  EXPECT_EQ(readWholeFile(path), "keep me");
  EXPECT_EQ(openOnly(path, os::OpenMode::read), 0);
}

TEST(OsFileWindows, AppendStartsAtTheEndAndTheNullDeviceIsACharacterDevice) {
  ScratchFolder dir;
  const std::string path = dir / "list.txt";
  writeWholeFile(path, "old\x1a");
  os::Handle handle = os::kNoHandle;
  ASSERT_EQ(os::openFile(path.c_str(), os::OpenMode::appendWrite, &handle), 0);
  std::int32_t written = 0;
  EXPECT_EQ(os::writeFile(handle, "new", 3, &written), 0);
  EXPECT_EQ(written, 3);
  EXPECT_EQ(os::fileType(handle), os::FileType::disk);
  os::closeFile(handle);
  EXPECT_EQ(readWholeFile(path), "old\x1anew");

  for (const char* name : {"NUL", "nul"}) {
    os::Handle null = os::kNoHandle;
    ASSERT_EQ(os::openFile(name, os::OpenMode::createWrite, &null), 0) << name;
    EXPECT_EQ(os::fileType(null), os::FileType::character) << name;
    os::closeFile(null);
  }
}

void collect(const char* name, void* context) {
  static_cast<std::vector<std::string>*>(context)->push_back(name);
}

TEST(OsFileWindows, DirectoryListings) {
  ScratchFolder dir;
  writeWholeFile(dir / "PNT24.001", "");
  writeWholeFile(dir / "pnt24.365", "");
  std::vector<std::string> names;
  ASSERT_EQ(os::listDirectory(dir.path().c_str(), collect, &names), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"PNT24.001", "pnt24.365"}));
  names.clear();
  EXPECT_EQ(os::listDirectory((dir / "gone").c_str(), collect, &names), kPathNotFound);
  EXPECT_TRUE(names.empty());
}

TEST(OsFileWindows, StandardHandlesAreNeverClosed) {
  os::Handle output = os::standardHandle(os::StandardStream::output);
  os::closeFile(output);
  EXPECT_EQ(os::standardHandle(os::StandardStream::output), output);
  EXPECT_NE(GetFileType(reinterpret_cast<HANDLE>(output)), static_cast<DWORD>(FILE_TYPE_UNKNOWN));
}

}  // namespace
