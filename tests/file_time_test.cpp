/*
 * Checks the packed DOS time as pure arithmetic, with no file, zone or clock involved. packDosTime
 * turns calendar fields into a value or 0, unpackDosTime turns a value back into fields or refuses
 * it, and earlierDosTime steps a value back by one unit. The tests walk tables of labelled rows,
 * and the label is printed on a mismatch. They share no state, so they can run in any order.
 */
#include "clock/file_time.h"

#include <gtest/gtest.h>

#include "dos_time_value.h"

using namespace brax;

namespace {

// --- pure packing ----------------------------------------------------------

struct PackRow {
  const char* label;
  CivilTime time;
  DosFileTime packed;  // 0: no valid value
};

// Zero can stand for a refusal because it is no valid date itself: its month and day would be 0.
// The leap rows cover the century rule: 2000 divides by 400 and has a 29 February, 2100 does not.
TEST(DosPacking, PacksValidFieldsAndRefusesTheRest) {
  const PackRow rows[] = {
      {"sample, odd second drops to the even one", {2002, 9, 30, 15, 23, 19}, 0x2D3E7AE9},
      {"first moment", {1980, 1, 1, 0, 0, 0}, 0x00210000},
      {"last moment", {2107, 12, 31, 23, 59, 59}, 0xFF9FBF7D},
      {"leap day 2000", {2000, 2, 29, 12, 0, 0}, 0x285D6000},
      {"year 1979", {1979, 12, 31, 23, 59, 59}, 0},
      {"year 2108", {2108, 1, 1, 0, 0, 0}, 0},
      {"29 Feb 2100 (no leap year)", {2100, 2, 29, 0, 0, 0}, 0},
      {"31 Apr", {2002, 4, 31, 0, 0, 0}, 0},
      {"hour 24", {2002, 9, 30, 24, 0, 0}, 0},
  };
  for (const PackRow& row : rows) EXPECT_EQ(packDosTime(row.time), row.packed) << row.label;
}

TEST(DosPacking, EarlierTimeStepsBackTwoSecondsAcrossEveryBoundary) {
  // The last argument of dos() counts steps of two seconds, so 29 means second 58. One step before
  // 15:23:00 is therefore 15:22 with field 29.
  struct Row {
    const char* label;
    DosFileTime time;
    DosFileTime earlier;
  };
  const Row rows[] = {
      {"within a minute", dos(2002, 9, 30, 15, 23, 9), dos(2002, 9, 30, 15, 23, 8)},
      {"minute", dos(2002, 9, 30, 15, 23, 0), dos(2002, 9, 30, 15, 22, 29)},
      {"day", dos(2002, 9, 30, 0, 0, 0), dos(2002, 9, 29, 23, 59, 29)},
      {"month", dos(2002, 10, 1, 0, 0, 0), dos(2002, 9, 30, 23, 59, 29)},
      {"leap day", dos(2004, 3, 1, 0, 0, 0), dos(2004, 2, 29, 23, 59, 29)},
      {"year", dos(2003, 1, 1, 0, 0, 0), dos(2002, 12, 31, 23, 59, 29)},
      {"first moment of 1980", dos(1980, 1, 1, 0, 0, 0), 0},
      {"no time", 0, 0},
  };
  // The first moment of 1980 has nothing before it and gives 0, and 0 stays 0.
  for (const Row& row : rows) EXPECT_EQ(earlierDosTime(row.time), row.earlier) << row.label;
}

struct UnpackRow {
  const char* label;
  DosFileTime value;
  bool valid;
};

TEST(DosPacking, UnpackRefusesWhatIsNoDateAndTime) {
  // Seconds fields 30 and 31 fit into the packed bits but would mean seconds 60 and 62, so they
  // are refused.
  const UnpackRow rows[] = {
      {"zero", 0, false},
      {"sample", 0x2D3E7AE9, true},
      {"29 Feb 2004", dos(2004, 2, 29, 0, 0, 0), true},
      {"29 Feb 2003", dos(2003, 2, 29, 0, 0, 0), false},
      {"29 Feb 2100", dos(2100, 2, 29, 0, 0, 0), false},
      {"30 Feb 2004", dos(2004, 2, 30, 0, 0, 0), false},
      {"31 Jun", dos(2004, 6, 31, 0, 0, 0), false},
      {"31 Jul", dos(2004, 7, 31, 0, 0, 0), true},
      {"day 0", dos(2004, 7, 0, 0, 0, 0), false},
      {"month 0", dos(2004, 0, 1, 0, 0, 0), false},
      {"month 13", dos(2004, 13, 1, 0, 0, 0), false},
      {"hour 24", dos(2004, 7, 1, 24, 0, 0), false},
      {"minute 60", dos(2004, 7, 1, 0, 60, 0), false},
      {"second field 29", dos(2004, 7, 1, 0, 0, 29), true},
      {"second field 30", dos(2004, 7, 1, 0, 0, 30), false},
      {"second field 31", dos(2004, 7, 1, 0, 0, 31), false},
      {"year 2107", dos(2107, 12, 31, 23, 59, 29), true},
  };
  for (const UnpackRow& row : rows) {
    // No valid value unpacks to -1, so a year still at -1 shows that a refusal left it alone.
    CivilTime time{-1, -1, -1, -1, -1, -1};
    EXPECT_EQ(unpackDosTime(row.value, &time), row.valid) << row.label;
    if (row.valid) {
      // Packing the fields again checks them together, without listing the expected ones in each
      // row.
      EXPECT_EQ(packDosTime(time), row.value) << row.label;
    } else {
      EXPECT_EQ(time.year, -1) << row.label << ": fields touched on failure";
    }
  }
  CivilTime sample{};
  ASSERT_TRUE(unpackDosTime(0x2D3E7AE9, &sample));
  EXPECT_EQ(sample.year, 2002);
  EXPECT_EQ(sample.month, 9);
  EXPECT_EQ(sample.day, 30);
  EXPECT_EQ(sample.hour, 15);
  EXPECT_EQ(sample.minute, 23);
  // The sample was packed from second 19; the odd second is lost for good.
  EXPECT_EQ(sample.second, 18);
}

}  // namespace
