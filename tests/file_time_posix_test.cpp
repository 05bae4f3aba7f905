// File times and the clock as POSIX gives them: zones through TZ, times set
// with futimens.
#include "clock/file_time_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "dos_time_value.h"
#include "clock/file_time.h"
#include "support/scratch_folder.h"

using namespace brax;

namespace {

using testsupport::ScratchFolder;

// --- file times on real files ------------------------------------------------

// Sets TZ for one test and puts the old value back afterwards.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    const char* old = std::getenv("TZ");
    hadZone_ = old != nullptr;
    // Copied before setenv, which may invalidate the text that getenv pointed to.
    if (hadZone_) oldZone_ = old;
    setenv("TZ", zone, 1);
    // Makes the C library take up the new TZ; localtime_r need not look at the variable by itself.
    tzset();
  }
  ~ZoneGuard() {
    if (hadZone_) {
      setenv("TZ", oldZone_.c_str(), 1);
    } else {
      // A TZ that was absent has to be removed again, since any text put there would choose a zone
      // in place of the system's default.
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool hadZone_ = false;
  std::string oldZone_;
};

// Gives each test an empty file whose raw descriptor is placed in a TextFile. The library never
// opens that TextFile, so TearDown closes the descriptor directly.
class FileTimes : public ::testing::Test {
 protected:
  void SetUp() override {
    // A descriptor of our own: the times are set and read on it directly.
    int descriptor = ::open((folder_ / "stamped.txt").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(descriptor, 0);
    file_.osFile.handle = descriptor;
  }
  void TearDown() override { close(static_cast<int>(file_.osFile.handle)); }

  void setTimes(std::time_t accessSeconds, std::time_t writeSeconds, long writeNanoseconds) {
    // futimens takes the access time first and the write time second.
    std::timespec times[2] = {{accessSeconds, 0}, {writeSeconds, writeNanoseconds}};
    ASSERT_EQ(futimens(static_cast<int>(file_.osFile.handle), times), 0);
  }
  struct stat status() {
    struct stat result {};
    EXPECT_EQ(fstat(static_cast<int>(file_.osFile.handle), &result), 0);
    return result;
  }

  ScratchFolder folder_{"file-time"};
  TextFile file_;
};

// A zone that never changes its offset: five and a half hours east of UTC.
constexpr const char* kFixedZone = "XST-5:30";
// The sign in a TZ string counts westward, so -5:30 means local time is 19800 seconds ahead of
// UTC.
constexpr std::time_t kFixedOffset = 5 * 3600 + 1800;

// UTC seconds of a local time in kFixedZone.
std::time_t fixedLocal(int year, int month, int day, int hour, int minute, int second) {
  // secondsAsUtc reads the fields as if they were UTC, so the offset comes off to give the real
  // instant: midnight local on 1 January 1980 is 18:30 UTC on 31 December 1979.
  return static_cast<std::time_t>(secondsAsUtc({year, month, day, hour, minute, second})) - kFixedOffset;
}

TEST_F(FileTimes, SampleIsReadSetAndReadBack) {
  ZoneGuard zone(kFixedZone);
  const std::time_t sample = fixedLocal(2002, 9, 30, 15, 23, 19);
  // The odd second and the 0.6 s fraction are both dropped by the packed value, which holds
  // 15:23:18.
  setTimes(1000, sample, 600'000'000);
  EXPECT_EQ(getFileTime(file_), 0x2D3E7AE9u);

  // Moves the write time away from the sample, so the checks below pass only if setFileTime really
  // stores a time.
  setTimes(1000, 0, 0);
  setFileTime(file_, 0x2D3E7AE9);
  struct stat after = status();
  EXPECT_EQ(after.st_mtim.tv_sec, sample - 1) << "15:23:18 local";
  EXPECT_EQ(after.st_mtim.tv_nsec, 0);
  EXPECT_EQ(after.st_atim.tv_sec, 1000) << "access time left alone";
  EXPECT_EQ(getFileTime(file_), 0x2D3E7AE9u);
}

TEST_F(FileTimes, TwoSecondStepsAndTheYearWindow) {
  ZoneGuard zone(kFixedZone);
  auto timeAt = [&](std::time_t seconds, long nanoseconds) {
    setTimes(0, seconds, nanoseconds);
    return getFileTime(file_);
  };
  // The steps start at even seconds and times are rounded down: 10:00:00.2 and 10:00:01.7 share a
  // value, while 10:00:01.9 is not rounded up to 10:00:02.
  const std::time_t ten = fixedLocal(2002, 9, 30, 10, 0, 0);
  EXPECT_EQ(timeAt(ten, 200'000'000), timeAt(ten + 1, 700'000'000)) << "10:00:00.2 vs 10:00:01.7";
  EXPECT_NE(timeAt(ten + 1, 900'000'000), timeAt(ten + 2, 0)) << "10:00:01.9 vs 10:00:02.0";
  EXPECT_EQ(timeAt(fixedLocal(1979, 12, 31, 23, 59, 59), 0), 0u) << "last second of 1979";
  // The window follows local time: this instant is still 1979 in UTC, yet it has a value.
  EXPECT_EQ(timeAt(fixedLocal(1980, 1, 1, 0, 0, 0), 0), 0x00210000u) << "first second of 1980";
  EXPECT_EQ(timeAt(fixedLocal(2107, 12, 31, 23, 59, 59), 999'999'999), 0xFF9FBF7Du) << "last of 2107";
  EXPECT_EQ(timeAt(fixedLocal(2108, 1, 1, 0, 0, 0), 0), 0u) << "first second of 2108";
  EXPECT_EQ(timeAt(fixedLocal(2200, 6, 1, 0, 0, 0), 0), 0u) << "year 2200";
  // One day before the epoch, a negative count of seconds, has to give zero as well.
  EXPECT_EQ(timeAt(-86400, 0), 0u) << "before 1970";
}

TEST_F(FileTimes, InvalidValuesLeaveTheTimeAlone) {
  ZoneGuard zone(kFixedZone);
  // dos() takes the seconds as the stored field, in steps of two, so its 30 would mean second 60.
  const DosFileTime invalid[] = {0, dos(2004, 2, 30, 0, 0, 0), dos(2004, 7, 1, 0, 0, 30)};
  // The 5 nanoseconds would expose any write: a successful set leaves that part at 0, as the
  // sample test shows.
  setTimes(1000, 123456789, 5);
  for (DosFileTime value : invalid) {
    setFileTime(file_, value);
    struct stat after = status();
    EXPECT_EQ(after.st_mtim.tv_sec, 123456789) << std::hex << value;
    EXPECT_EQ(after.st_mtim.tv_nsec, 5) << std::hex << value;
  }
}

TEST_F(FileTimes, BadHandleGivesZeroAndChangesNothing) {
  TextFile closed;  // kNoHandle
  EXPECT_EQ(getFileTime(closed), 0u);
  setFileTime(closed, 0x2D3E7AE9);  // must not crash or touch another file
}

// The device lies outside the scratch folder, so a changed time would outlast the test. Its time
// is compared before and after the set, and reading it through the library gives 0.
TEST(FileTimesOnDevices, NullDeviceIsNeverTouched) {
  int descriptor = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(descriptor, 0);
  TextFile device;
  device.osFile.handle = descriptor;
  struct stat before {};
  ASSERT_EQ(fstat(descriptor, &before), 0);
  setFileTime(device, 0x2D3E7AE9);
  struct stat after {};
  ASSERT_EQ(fstat(descriptor, &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(getFileTime(device), 0u);
  close(descriptor);
}

struct RoundTripRow {
  const char* label;
  DosFileTime value;
};

// Every value set is read back unchanged, whatever the season of the value
// and whatever the season now; and one offset serves every value.
void expectRoundTrips(TextFile& file, const RoundTripRow* rows, int count) {
  std::time_t firstShift = 0;
  for (int i = 0; i < count; ++i) {
    setFileTime(file, rows[i].value);
    EXPECT_EQ(getFileTime(file), rows[i].value) << rows[i].label;
    CivilTime fields{};
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(unpackDosTime(rows[i].value, &fields));
    struct stat status {};
    ASSERT_EQ(fstat(static_cast<int>(file.osFile.handle), &status), 0);
    // The local fields read as UTC, less the stored UTC seconds, give the offset the conversion
    // used. If the winter row used 3600 and the summer row 7200, the second row would fail.
    std::time_t shift = static_cast<std::time_t>(secondsAsUtc(fields)) - status.st_mtim.tv_sec;
    if (i == 0) firstShift = shift;
    EXPECT_EQ(shift, firstShift) << rows[i].label << ": offset differs from the first value's";
  }
}

// In Berlin 02:30 did not exist on 31 March 2019 and came twice on 27 October, so an offset chosen
// by each date could not bring both back reliably.
TEST_F(FileTimes, RoundTripIsExactAcrossDaylightSaving) {
  const RoundTripRow rows[] = {
      {"winter", dos(2020, 1, 15, 12, 0, 0)},
      {"summer", dos(2020, 7, 15, 12, 0, 0)},
      {"hour skipped in spring", dos(2019, 3, 31, 2, 30, 0)},
      {"hour repeated in autumn", dos(2019, 10, 27, 2, 30, 0)},
      {"sample", 0x2D3E7AE9},
  };
  const int count = static_cast<int>(sizeof rows / sizeof rows[0]);
  {
    ZoneGuard zone("Europe/Berlin");
    expectRoundTrips(file_, rows, count);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Without zone data the C library falls back to UTC, and the round trips would pass without
    // meeting daylight saving at all.
    EXPECT_TRUE(local.tm_gmtoff == 3600 || local.tm_gmtoff == 7200) << "zone data for Berlin missing";
  }
  {
    ZoneGuard zone("UTC");
    expectRoundTrips(file_, rows, count);
    setFileTime(file_, 0x2D3E7AE9);
    // Adding the offset cancels the subtraction in fixedLocal, which leaves the fields read as
    // UTC.
    std::time_t expected = fixedLocal(2002, 9, 30, 15, 23, 18) + kFixedOffset;
    EXPECT_EQ(status().st_mtim.tv_sec, expected) << "under UTC the value is the UTC time";
  }
}

// --- clock -------------------------------------------------------------------

std::tm utcFields(std::time_t seconds) {
  std::tm fields{};
  gmtime_r(&seconds, &fields);
  return fields;
}

TEST(Clock, FieldsOfABrokenDownTime) {
  struct Row {
    const char* label;
    std::time_t seconds;
    long nanoseconds;
    LocalTime time;
  };
  const std::time_t sunday = fixedLocal(2002, 9, 29, 0, 0, 0) + kFixedOffset;  // as UTC
  const Row rows[] = {
      {"23:59:59.999", sunday + 86399, 999'999'999, {23, 59, 59, 99}},
      {"08:00:00.009", sunday + 8 * 3600, 9'999'999, {8, 0, 0, 0}},
      {"08:00:00.010", sunday + 8 * 3600, 10'000'000, {8, 0, 0, 1}},
  };
  // Hundredths are cut, not rounded: 9,999,999 ns gives 0, 10,000,000 gives 1 and 999,999,999
  // gives 99.
  for (const Row& row : rows) {
    LocalTime time = localTimeOf(utcFields(row.seconds), row.nanoseconds);
    EXPECT_EQ(time.hour, row.time.hour) << row.label;
    EXPECT_EQ(time.minute, row.time.minute) << row.label;
    EXPECT_EQ(time.second, row.time.second) << row.label;
    EXPECT_EQ(time.hundredths, row.time.hundredths) << row.label;
  }
  LocalDate date = localDateOf(utcFields(sunday));
  EXPECT_EQ(date.year, 2002);
  EXPECT_EQ(date.month, 9);
  EXPECT_EQ(date.day, 29);
  EXPECT_EQ(date.dayOfWeek, 0) << "Sunday";
  EXPECT_EQ(localDateOf(utcFields(sunday + 6 * 86400)).dayOfWeek, 6) << "Saturday";
}

TEST(Clock, RealClockAgreesWithTheSystem) {
  // Read between two readings of the system clock; retried if a midnight
  // falls between them.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::time_t before = std::time(nullptr);
    LocalDate date = currentDate();
    LocalTime time = currentTime();
    std::time_t after = std::time(nullptr);
    std::tm first{};
    std::tm last{};
    localtime_r(&before, &first);
    localtime_r(&after, &last);
    // Across midnight the date and the time could belong to different days, and the seconds of the
    // day would fall from 86399 to 0, which breaks the comparison below.
    if (first.tm_mday != last.tm_mday) continue;
    EXPECT_EQ(date.year, first.tm_year + 1900);
    EXPECT_EQ(date.month, first.tm_mon + 1);
    EXPECT_EQ(date.day, first.tm_mday);
    EXPECT_EQ(date.dayOfWeek, first.tm_wday);
    EXPECT_LE(time.hundredths, 99);
    // As seconds since midnight the reading is one number that must lie between the two system
    // readings, both ends included.
    int read = time.hour * 3600 + time.minute * 60 + time.second;
    EXPECT_GE(read, first.tm_hour * 3600 + first.tm_min * 60 + first.tm_sec);
    EXPECT_LE(read, last.tm_hour * 3600 + last.tm_min * 60 + last.tm_sec);
    return;
  }
  FAIL() << "the day changed on every attempt";
}

}  // namespace
