// The report's exact bytes, written into a file through a stream bound the
// way reportOut is.
#include "process/fatal_report.h"

#include <gtest/gtest.h>

#include <string>

#include "base/checks.h"
#include "os/os_file.h"
#include "process/startup.h"
#include "support/scratch_folder.h"

using namespace brax;

namespace {

class FatalReportTest : public testing::Test {
 protected:
  void TearDown() override { ioStatus(); }

  // Writes one report to a file and returns the file's bytes. The handle is closed before the file
  // is read back. The file is created even if writeReport puts nothing in it, so an empty result
  // means an empty report.
  std::string reportText(std::uint16_t number, const ErrorSite& site, std::int32_t limit) {
    std::string path = dir_ / "report";
    os::File handle;
    EXPECT_EQ(os::openFile(path.c_str(), os::OpenMode::createWrite, handle), 0);
    TextFile out;
    bindOpenHandle(out, handle.handle, FileMode::writing, writeBufferToHandle, true);
    writeReport(out, number, site, limit);
    os::closeFile(handle);
    return testsupport::readWholeFile(path);
  }

  testsupport::ScratchFolder dir_;
};

// The location appears twice, in the heading and as the first address line; the callers follow,
// each padded to eight hex digits, and an empty line ends the report.
TEST_F(FatalReportTest, LinesNumbersAndDigits) {
  ErrorSite site;
  site.location = 0x4C2A;
  site.callerCount = 2;
  site.callers[0] = 0xABCDEF12;
  site.callers[1] = 0x7;
  EXPECT_EQ(reportText(2, site, kMaxCallers),
            "Runtime error 2 at 0x00004C2A\r\n"
            "  0x00004C2A\r\n"
            "  0xABCDEF12\r\n"
            "  0x00000007\r\n"
            "\r\n");
  ErrorSite bare;
  // Higher bits are cut, never the low 8 digits (a 32-bit build has none).
  bare.location = static_cast<std::uintptr_t>(0x1234567890ABCDEFull);
  // No callers were set, so the location line is the only address: 0x1234567890ABCDEF keeps its
  // low half, 90ABCDEF.
  EXPECT_EQ(reportText(65535, bare, kMaxCallers),
            "Runtime error 65535 at 0x90ABCDEF\r\n  0x90ABCDEF\r\n\r\n");
}

TEST_F(FatalReportTest, CallerLimitCountsCallersAndZeroGivesNoLine) {
  ErrorSite site;
  site.location = 1;
  site.callerCount = 12;
  for (int i = 0; i < 12; ++i) site.callers[i] = static_cast<std::uintptr_t>(0x100 + i);
  site.callers[1] = 0;  // counted against the limit, but no line
  // Callers 0 to 8 use up the limit. The zero at index 1 takes one of those places, which leaves
  // eight caller lines, 0x100 and 0x102 to 0x108; 0x109 to 0x10B are dropped.
  std::string text = reportText(201, site, kCharDeviceCallers);
  std::string expected = "Runtime error 201 at 0x00000001\r\n  0x00000001\r\n  0x00000100\r\n";
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about a
  // literal + std::string for 32-bit x86.
  for (int i = 2; i < 9; ++i) expected.append("  0x0000010").append(1, static_cast<char>('0' + i)).append("\r\n");
  EXPECT_EQ(text, expected + "\r\n");
}

TEST_F(FatalReportTest, NothingIsWrittenWhileACodeIsPending) {
  ErrorSite site;
  setIoCode(5);
  EXPECT_EQ(reportText(216, site, kMaxCallers), "");
  // The code must outlast the skipped report, so the helper's own file calls may not consume it
  // either.
  EXPECT_EQ(ioStatus(), 5);
}

TEST(Checks, RangeAndSumEndTheRunWithTheirNumbers) {
  // Both bounds belong to the range: 9 and 1 pass for 1 to 9, while 10 and 0 end the run below.
  checkRange(9, 1, 9);
  checkRange(1, 1, 9);
  // The sum is formed in 64 bits, so passing INT32_MAX is no overflow; only leaving the 64-bit
  // range is.
  EXPECT_EQ(checkedAdd(INT32_MAX, 1), std::int64_t{INT32_MAX} + 1);
  EXPECT_EQ(checkedAdd(INT64_MAX - 1, 1), INT64_MAX);
  EXPECT_EQ(checkedAdd(INT64_MIN + 1, -1), INT64_MIN);
  // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program.
  EXPECT_EXIT(checkRange(10, 1, 9), testing::ExitedWithCode(201), "");
  EXPECT_EXIT(checkRange(0, 1, 9), testing::ExitedWithCode(201), "");
  EXPECT_EXIT(checkRange(-1, 0, 255), testing::ExitedWithCode(201), "");
  EXPECT_EXIT(checkedAdd(INT64_MAX, 1), testing::ExitedWithCode(215), "");
  EXPECT_EXIT(checkedAdd(INT64_MIN, -1), testing::ExitedWithCode(215), "");
}

}  // namespace
