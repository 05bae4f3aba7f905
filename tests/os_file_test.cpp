/*
 * Checks what the file seam in brax::os does alike on both platforms: the codes of failed opens,
 * byte-exact reads and positions, and the names a run gives a new list beside the old one. The
 * first two tests work on real files in a ScratchFolder of their own and go through openFile,
 * readFile, seekFile and closeFile, partly by way of openOnly and readRest. The last two only
 * build and match names.
 */
#include "os/os_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/error_numbers.h"
#include "os/replacement.h"
#include "os_file_reads.h"
#include "support/scratch_folder.h"

using namespace brax;

using testsupport::ScratchFolder;
using testsupport::writeWholeFile;

// The error numbers of failed opens that both sides give alike; the rows
// only POSIX gives are in os_file_posix_test.cpp.
TEST(OsFile, ErrorCodesOfFailedOpens) {
  ScratchFolder dir;
  writeWholeFile(dir / "list.txt", "x");
  // Made as Nodes but asked for as NODES: kFileNotFound in that row shows that the folder was
  // matched and only the file was missing, since a folder not found gives kPathNotFound.
  std::filesystem::create_directory(dir / "Nodes");
  expectOpenCodes({
      {"missing file", dir / "missing.txt", os::OpenMode::read, kFileNotFound},
      {"missing file to append to", dir / "missing.txt", os::OpenMode::appendWrite, kFileNotFound},
      {"missing file in a folder found case-blind", dir / "NODES/missing.txt", os::OpenMode::read, kFileNotFound},
      {"missing folder", dir / "nofolder/list.txt", os::OpenMode::read, kPathNotFound},
      {"missing folder to create in", dir / "nofolder/list.txt", os::OpenMode::createWrite, kPathNotFound},
      {"folder read", dir.path(), os::OpenMode::read, kAccessDenied},
      {"slashes as separators", dir / "list.txt", os::OpenMode::read, kNoError},
  });
}

TEST(OsFile, ReadAndSeekServeExactBytesAndPositions) {
  ScratchFolder dir;
  std::mt19937 random(99);
  // 204877 bytes are 800 blocks of 256 and 77 more, so the data does not end on a block boundary.
  // The fixed seed gives the same bytes in every run.
  std::string data(200 * 1024 + 77, '\0');
  for (char& byte : data) byte = static_cast<char>(random());
  writeWholeFile(dir / "data.bin", data);

  // Several files read interleaved, each its own bytes.
  std::vector<os::File> files(6);
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string name = dir / ("copy" + std::to_string(i));
    writeWholeFile(name, data);
    ASSERT_EQ(os::openFile(name.c_str(), os::OpenMode::read, files[i]), 0);
  }
  std::vector<std::string> got(files.size());
  char buffer[256];
  // The copies are alike, so what would show here is a position shared between handles: one file
  // would skip bytes that another had taken. The loop ends after a round in which no file
  // delivered anything; a file already at its end just appends zero bytes.
  for (bool more = true; more;) {
    more = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
      std::int32_t count = 0;
      ASSERT_EQ(os::readFile(files[i].handle, buffer, 256, &count), 0);
      got[i].append(buffer, static_cast<std::size_t>(count));
      more = more || count > 0;
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 200 KB.
    EXPECT_TRUE(got[i] == data) << "file " << i;
    os::closeFile(files[i]);
  }

  // Positions are those of the bytes served, not of the blocks read.
  os::File handle;
  ASSERT_EQ(os::openFile((dir / "data.bin").c_str(), os::OpenMode::read, handle), 0);
  std::int32_t count = 0;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(os::readFile(handle.handle, buffer, 256, &count), 0);
  std::int64_t position = -1;
  // A seek by 0 from the current position moves nothing and only reports it: three reads of 256
  // bytes make 768.
  EXPECT_EQ(os::seekFile(handle.handle, 0, os::SeekFrom::current, &position), 0);
  EXPECT_EQ(position, 768);
  EXPECT_EQ(os::seekFile(handle.handle, 0, os::SeekFrom::end, &position), 0);
  EXPECT_EQ(position, static_cast<std::int64_t>(data.size()));
  EXPECT_EQ(os::seekFile(handle.handle, 768, os::SeekFrom::begin, &position), 0);
  EXPECT_EQ(readRest(handle.handle, 256), data.substr(768));
  // 70000 plus the 100 bytes read plus the 5 skipped gives 70105.
  EXPECT_EQ(os::seekFile(handle.handle, 70000, os::SeekFrom::begin, &position), 0);
  EXPECT_EQ(os::readFile(handle.handle, buffer, 100, &count), 0);
  EXPECT_EQ(os::seekFile(handle.handle, 5, os::SeekFrom::current, &position), 0);
  EXPECT_EQ(position, 70105);
  EXPECT_EQ(readRest(handle.handle, 100000), data.substr(70105)) << "large reads bypass the block";
  os::closeFile(handle);
}

// Only the exact names a run gives its new list count as its leftovers;
// every look-alike is somebody else's file.
TEST(OsFile, LeftoversAreExactlyTheNamesOfANewListBeside) {
  struct Case {
    const char* label;
    const char* candidate;
    bool leftover;
  };
  // A leftover's name is the list's name or nothing, then .brax-new- and exactly 16 lower-case hex
  // digits, with nothing after them. The rows marked false each miss some part of this.
  const Case cases[] = {
      {"long form", "OUT.LST.brax-new-00000000deadbeef", true},
      {"short form", ".brax-new-0123456789abcdef", true},
      {"a newsletter", "OUT.LST.brax-newsletter.txt", false},
      {"kept by hand", "OUT.LST.brax-new.keep", false},
      {"notes", "OUT.LST.brax-new-notes", false},
      {"the bare mark", "OUT.LST.brax-new", false},
      {"the mark and a dash", "OUT.LST.brax-new-", false},
      {"15 digits", "OUT.LST.brax-new-00000000deadbee", false},
      {"17 digits", "OUT.LST.brax-new-00000000deadbeef0", false},
      {"digits and more", "OUT.LST.brax-new-00000000deadbeef.txt", false},
      {"upper-case digits", "OUT.LST.brax-new-00000000DEADBEEF", false},
      {"another list's", "OTHER.LST.brax-new-00000000deadbeef", false},
      {"short form with more", ".brax-new-0123456789abcdef~", false},
      {"the list itself", "OUT.LST", false},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(os::isBesideNameOf(row.candidate, "OUT.LST"), row.leftover) << row.label;
  }
}

// Both forms of the name beside are leftovers of the list they were made
// for; the short form keeps only the folder.
TEST(OsFile, NamesBesideAListAreRecognisedAsItsOwn) {
  char name[512];
  // An array, not a pointer, so that sizeof path - 1 is the text's length, 13.
  const char path[] = "lists/OUT.LST";
  ASSERT_TRUE(os::besideName(path, sizeof path - 1, 0xdeadbeefULL, name, sizeof name));
  EXPECT_STREQ(name, "lists/OUT.LST.brax-new-00000000deadbeef");
  EXPECT_TRUE(os::isBesideNameOf(name + 6, "OUT.LST"));
  // Length 6 passes on only "lists/", which gives the short form.
  ASSERT_TRUE(os::besideName(path, 6, 0x0123456789abcdefULL, name, sizeof name));
  EXPECT_STREQ(name, "lists/.brax-new-0123456789abcdef");
  EXPECT_TRUE(os::isBesideNameOf(name + 6, "OUT.LST"));
  // The long name above takes 39 bytes, 13 of path and 26 of suffix, and needs one more for its
  // NUL.
  EXPECT_FALSE(os::besideName(path, sizeof path - 1, 1, name, sizeof path - 1 + os::kBesideSuffixLength))
      << "no room for the terminating byte";
}
