// The file layer's Windows side: share mode 0, the null device, directory
// listings, brief holders waited out, and outputs replaced whole. The error
// numbers of failed opens both sides give alike are in os_file_test.cpp.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/error_numbers.h"
#include "os_file_reads.h"
#include "os/os_file.h"
#include "support/scratch_folder.h"

using namespace brax;

namespace {

using testsupport::readWholeFile;
using testsupport::ScratchFolder;
using testsupport::writeWholeFile;

TEST(OsFileWindows, ShareModeZeroKeepsEveryOtherOpenOutAndNeverEmptiesAHeldFile) {
  ScratchFolder dir;
  const std::string path = dir / "held.txt";
  writeWholeFile(path, "keep me");
  os::File held;
  ASSERT_EQ(os::openFile(path.c_str(), os::OpenMode::read, held), 0);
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
  os::File handle;
  ASSERT_EQ(os::openFile(path.c_str(), os::OpenMode::appendWrite, handle), 0);
  std::int32_t written = 0;
  EXPECT_EQ(os::writeFile(handle.handle, "new", 3, &written), 0);
  EXPECT_EQ(written, 3);
  EXPECT_EQ(os::fileType(handle.handle), os::FileType::disk);
  os::closeFile(handle);
  EXPECT_EQ(readWholeFile(path), "old\x1anew");

  for (const char* name : {"NUL", "nul"}) {
    os::File null;
    ASSERT_EQ(os::openFile(name, os::OpenMode::createWrite, null), 0) << name;
    EXPECT_EQ(os::fileType(null.handle), os::FileType::character) << name;
    os::closeFile(null);
  }
}

void collect(const os::ListedEntry& entry, void* context) {
  static_cast<std::vector<std::string>*>(context)->push_back(entry.name);
}

std::vector<std::string> folderNames(const std::string& folder) {
  std::vector<std::string> names;
  EXPECT_EQ(os::listDirectory(folder.c_str(), collect, &names), 0);
  std::sort(names.begin(), names.end());
  return names;
}

// Another program's hold: share mode 0, as brax and most Windows programs
// that keep a file to themselves open it.
HANDLE holdElsewhere(const std::string& path) {
  HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(held, INVALID_HANDLE_VALUE) << path;
  return held;
}

// Replaces the file with `bytes` and the last-write time `time`; the code of
// the open, or else of the close that puts the new list in place.
std::uint16_t replaceWith(const std::string& path, const std::string& bytes, FILETIME time) {
  os::File handle;
  std::uint16_t code = os::openFile(path.c_str(), os::OpenMode::replaceWrite, handle);
  if (code != 0) return code;
  std::int32_t written = 0;
  EXPECT_EQ(os::writeFile(handle.handle, bytes.data(), static_cast<std::int32_t>(bytes.size()), &written), 0);
  EXPECT_TRUE(SetFileTime(reinterpret_cast<HANDLE>(handle.handle), nullptr, nullptr, &time));
  return os::closeFile(handle);
}

FILETIME lastWriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  EXPECT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) << path;
  return data.ftLastWriteTime;
}

bool operator==(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

constexpr FILETIME kListTime = {0x8A3C0000, 0x01D9A1B2};  // a day in 2023

TEST(OsFileWindows, AReplacedListIsWholeWithItsTimeAndNothingIsLeftBeside) {
  ScratchFolder dir;
  const std::string path = dir / "out.txt";
  // With an old list (ReplaceFileA) and without one (MoveFileExA), by a
  // bare name too.
  writeWholeFile(path, "the old list, longer than the new one\r\n");
  EXPECT_EQ(replaceWith(path, "new\r\n\x1a", kListTime), 0);
  EXPECT_EQ(readWholeFile(path), "new\r\n\x1a");
  EXPECT_TRUE(lastWriteTime(path) == kListTime);
  const std::string fresh = dir / "fresh.txt";
  EXPECT_EQ(replaceWith(fresh, "fresh\r\n", kListTime), 0);
  EXPECT_EQ(readWholeFile(fresh), "fresh\r\n");
  EXPECT_TRUE(lastWriteTime(fresh) == kListTime);
  char current[MAX_PATH + 1];
  ASSERT_GT(GetCurrentDirectoryA(sizeof current, current), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA(dir.path().c_str()));
  std::uint16_t bare = replaceWith("out.txt", "bare\r\n", kListTime);
  SetCurrentDirectoryA(current);
  EXPECT_EQ(bare, 0);
  EXPECT_EQ(readWholeFile(path), "bare\r\n");
  EXPECT_EQ(folderNames(dir.path()), (std::vector<std::string>{"fresh.txt", "out.txt"}));
}

TEST(OsFileWindows, ADroppedReplacementKeepsTheOldListAndLeavesNothingBeside) {
  ScratchFolder dir;
  const std::string path = dir / "out.txt";
  writeWholeFile(path, "the old list\r\n");
  os::File handle;
  ASSERT_EQ(os::openFile(path.c_str(), os::OpenMode::replaceWrite, handle), 0);
  std::int32_t written = 0;
  EXPECT_EQ(os::writeFile(handle.handle, "half a li", 9, &written), 0);
  // While the new list is written, the old one is held: no other program
  // opens it, and it still holds what it held.
  EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr),
            INVALID_HANDLE_VALUE);
  os::discardFile(handle);
  EXPECT_EQ(readWholeFile(path), "the old list\r\n");
  EXPECT_EQ(folderNames(dir.path()), (std::vector<std::string>{"out.txt"}));
}

TEST(OsFileWindows, BriefHoldersAreWaitedOutAndLastingOnesRefused) {
  ScratchFolder dir;
  const std::string path = dir / "out.txt";
  writeWholeFile(path, "the old list\r\n");
  for (os::OpenMode mode : {os::OpenMode::read, os::OpenMode::replaceWrite}) {
    // Let go a moment after the open starts: the seam waits about two
    // seconds, far longer than this hold.
    HANDLE brief = holdElsewhere(path);
    std::thread release([brief] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      CloseHandle(brief);
    });
    auto start = std::chrono::steady_clock::now();
    os::File handle;
    EXPECT_EQ(os::openFile(path.c_str(), mode, handle), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    release.join();
    if (handle.handle != os::kNoHandle) os::discardFile(handle);
  }
  // A holder that keeps the list: refused after the wait, the old list kept
  // and nothing made beside it.
  HANDLE lasting = holdElsewhere(path);
  EXPECT_EQ(openOnly(path, os::OpenMode::read), kAccessDenied);
  EXPECT_EQ(replaceWith(path, "new\r\n", kListTime), kAccessDenied);
  CloseHandle(lasting);
  EXPECT_EQ(readWholeFile(path), "the old list\r\n");
  EXPECT_EQ(folderNames(dir.path()), (std::vector<std::string>{"out.txt"}));
}

TEST(OsFileWindows, NamesBesideTheListAreNeverOpenedAndOnlyKilledRunsLeftoversGo) {
  ScratchFolder dir;
  const std::string path = dir / "out.txt";
  writeWholeFile(path, "the old list\r\n");
  // A killed run's leftovers in both forms (names are case-blind here),
  // files that only look like them, another live run's new list (held),
  // and a folder named like one.
  writeWholeFile(dir / "OUT.TXT.brax-new-00000000000000aa", "killed");
  writeWholeFile(dir / ".brax-new-00000000000000ab", "killed");
  writeWholeFile(dir / "out.txt.brax-new", "an older version's or somebody's");
  writeWholeFile(dir / "out.txt.brax-newsletter.txt", "somebody's");
  writeWholeFile(dir / "out.txt.brax-new-00000000000000aa.keep", "somebody's");
  writeWholeFile(dir / "out.txt.brax-new-00000000000000AB", "somebody's");
  writeWholeFile(dir / "out.txt.brax-new-00000000000000bb", "a live run's list");
  ASSERT_TRUE(CreateDirectoryA((dir / "out.txt.brax-new-00000000000000cc").c_str(), nullptr));
  HANDLE live = holdElsewhere(dir / "out.txt.brax-new-00000000000000bb");
  EXPECT_EQ(replaceWith(path, "new\r\n", kListTime), 0);
  CloseHandle(live);
  EXPECT_EQ(readWholeFile(path), "new\r\n");
  EXPECT_EQ(readWholeFile(dir / "out.txt.brax-new-00000000000000bb"), "a live run's list");
  EXPECT_EQ(folderNames(dir.path()),
            (std::vector<std::string>{"out.txt", "out.txt.brax-new", "out.txt.brax-new-00000000000000AB",
                                      "out.txt.brax-new-00000000000000aa.keep",
                                      "out.txt.brax-new-00000000000000bb", "out.txt.brax-new-00000000000000cc",
                                      "out.txt.brax-newsletter.txt"}));
}

TEST(OsFileWindows, WhatANewFileCannotBeIsWrittenInPlace) {
  ScratchFolder dir;
  // A list with a second name: both names see the new list.
  const std::string path = dir / "out.txt";
  writeWholeFile(path, "the old list\r\n");
  ASSERT_TRUE(CreateHardLinkA((dir / "backup.txt").c_str(), path.c_str(), nullptr));
  EXPECT_EQ(replaceWith(path, "new\r\n", kListTime), 0);
  EXPECT_EQ(readWholeFile(path), "new\r\n");
  EXPECT_EQ(readWholeFile(dir / "backup.txt"), "new\r\n");
  // The null device stays a device.
  os::File null;
  ASSERT_EQ(os::openFile("NUL", os::OpenMode::replaceWrite, null), 0);
  EXPECT_EQ(os::fileType(null.handle), os::FileType::character);
  EXPECT_EQ(os::closeFile(null), 0);
  EXPECT_EQ(folderNames(dir.path()), (std::vector<std::string>{"backup.txt", "out.txt"}));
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
  os::File standard;
  os::borrowHandle(output, standard);
  os::closeFile(standard);
  os::borrowHandle(output, standard);
  os::discardFile(standard);
  EXPECT_EQ(os::standardHandle(os::StandardStream::output), output);
  EXPECT_NE(GetFileType(reinterpret_cast<HANDLE>(output)), static_cast<DWORD>(FILE_TYPE_UNKNOWN));
}

}  // namespace
