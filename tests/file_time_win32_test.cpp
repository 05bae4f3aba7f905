// File times and the clock on Windows, through the system's own
// conversions.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "dos_time_value.h"
#include "clock/file_time.h"
#include "files/text_file.h"
#include "support/scratch_folder.h"

using namespace brax;

namespace {

using testsupport::ScratchFolder;
using testsupport::writeWholeFile;

// Each test gets a small file opened for appending through the library, and sets or reads times on
// the handle that the TextFile holds.
class FileTimesWindows : public testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ / "list.txt";
    writeWholeFile(path_, "x");
    bind(file_, BoundedText(path_));
    openAppend(file_);
    // Stops the test here if binding or opening failed, before any time is set on a handle that is
    // not open.
    ASSERT_EQ(ioStatus(), 0);
  }
  void TearDown() override {
    close(file_);
    ioStatus();
  }
  // Sets the last-write time through another handle, as local time.
  void setLocal(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD milliseconds) {
    // The 0 is the day of the week, which SystemTimeToFileTime ignores.
    SYSTEMTIME local{year, month, 0, day, hour, minute, second, milliseconds};
    FILETIME localTime;
    FILETIME utc;
    ASSERT_TRUE(SystemTimeToFileTime(&local, &localTime));
    // This conversion uses the offset in force now, not the one of the given date, so a January
    // time set in summer is shifted by the summer offset.
    ASSERT_TRUE(LocalFileTimeToFileTime(&localTime, &utc));
    // The two null pointers leave the creation and access times as they are.
    ASSERT_TRUE(SetFileTime(reinterpret_cast<HANDLE>(file_.osFile.handle), nullptr, nullptr, &utc));
  }

  ScratchFolder dir_;
  std::string path_;
  TextFile file_;
};

TEST_F(FileTimesWindows, SampleIsReadSetAndReadBack) {
  setLocal(2002, 9, 30, 15, 23, 19, 600);
  EXPECT_EQ(getFileTime(file_), 0x2D3E7AE9u);
  // Moves the time away, so the last check cannot succeed on the value left from the first.
  setLocal(2020, 1, 1, 0, 0, 0, 0);
  setFileTime(file_, 0x2D3E7AE9);
  EXPECT_EQ(getFileTime(file_), 0x2D3E7AE9u);
}

TEST_F(FileTimesWindows, TwoSecondStepsAndTheYearWindow) {
  setLocal(2002, 9, 30, 10, 0, 0, 200);
  // This is the step starting at 10:00:00; 10:00:01.7 still falls into it and 10:00:02 begins the
  // next.
  DosFileTime even = getFileTime(file_);
  setLocal(2002, 9, 30, 10, 0, 1, 700);
  EXPECT_EQ(getFileTime(file_), even);
  setLocal(2002, 9, 30, 10, 0, 2, 0);
  EXPECT_NE(getFileTime(file_), even);
  setLocal(1979, 12, 31, 23, 59, 59, 0);
  EXPECT_EQ(getFileTime(file_), 0u);
  setLocal(2108, 1, 1, 0, 0, 0, 0);
  EXPECT_EQ(getFileTime(file_), 0u);
}

TEST_F(FileTimesWindows, InvalidValuesLeaveTheTimeAlone) {
  // Starts from a known valid time, which must survive each refused value.
  setFileTime(file_, 0x2D3E7AE9);
  for (DosFileTime invalid :
       {0u, dos(2002, 2, 30, 0, 0, 0), dos(2002, 9, 0, 0, 0, 0), dos(2002, 9, 30, 24, 0, 0)}) {
    setFileTime(file_, invalid);
    EXPECT_EQ(getFileTime(file_), 0x2D3E7AE9u) << std::hex << invalid;
  }
}

TEST(ClockWindows, AgreesWithTheSystemClock) {
  SYSTEMTIME before;
  GetLocalTime(&before);
  LocalDate date = currentDate();
  LocalTime time = currentTime();
  EXPECT_EQ(date.year, before.wYear);
  EXPECT_EQ(date.dayOfWeek, before.wDayOfWeek);
  // The clock runs on between the readings, so the time is checked only against its upper limits.
  EXPECT_LE(time.hundredths, 99);
  EXPECT_LE(time.hour, 23);
}

}  // namespace
