/*
 * Checks how a list name ending in .999 is resolved to a day-numbered file on disk, and how the
 * input slots get their final names and sizes from that. Each test fills a scratch folder with
 * small files, stamps their times, and passes upper-case names to the resolver, the scan or the
 * slot preparation. Files are mostly created in lower case, so a match also shows that the look-up
 * ignores case.
 */
#include "config/slot_preparation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "config/day_number_scan.h"
#include "support/scratch_folder.h"

using namespace brax;

namespace {

class SlotPreparation : public testing::Test {
 protected:
  // Every file gets the same noon stamp, so lists tie on time unless a test calls dated()
  // afterwards; calling touch() again would reset the stamp.
  void touch(const std::string& name, const std::string& bytes = "x") {
    testsupport::writeWholeFile(folder_ / name, bytes);
    dated(name, 0);
  }
  // A list written `seconds` after 2024-01-05 12:00:00 UTC (an even second,
  // so 0 and 1 fall in one 2-second step), or before it when negative.
  void dated(const std::string& name, long long seconds) {
    using namespace std::chrono;
    const sys_seconds noon = sys_days{year{2024} / January / 5} + hours{12} + std::chrono::seconds{seconds};
    std::filesystem::last_write_time(folder_ / name, file_clock::from_sys(noon));
  }
  BoundedText name(const std::string& relative) const { return BoundedText(dir_ + "/" + relative); }

  testsupport::ScratchFolder folder_{"slots"};
  // Must stay below folder_: members are initialised in declaration order, and this one reads the
  // folder's path.
  const std::string dir_ = folder_.path();
};

TEST_F(SlotPreparation, HighestDayNumberWinsCaseBlind) {
  touch("pnt24.001");
  touch("PNT24.120");
  touch("pnt24.365");
  touch("pnt24.366x");
  touch("pnt24.400");
  // The 366x and 400 files don't count as day numbers, so 365 wins. The result keeps the spelling
  // of the name asked for, not that of the file on disk.
  EXPECT_EQ(resolveDayNumber(name("PNT24.999")).view(), dir_ + "/PNT24.365");
}

TEST_F(SlotPreparation, NoDayNumberFileGivesDayZero) {
  touch("pnt24.000");
  EXPECT_EQ(resolveDayNumber(name("PNT24.999")).view(), dir_ + "/PNT24.000");
  EXPECT_EQ(resolveDayNumber(name("NODIR/PNT24.999")).view(), dir_ + "/NODIR/PNT24.000");
}

TEST_F(SlotPreparation, ScanListsOnlyThreeDigitDayNumbersWithTheirTimes) {
  touch("pnt24.007");
  touch("Pnt24.366");
  touch("pnt24.367");
  touch("pnt24.12");
  touch("pnt25.100");
  dated("Pnt24.366", 7200);
  DayNumberScan scan;
  ASSERT_TRUE(scanDayNumbers(name("PNT24."), scan));
  for (int day = 0; day <= kHighestDayNumber; ++day) EXPECT_EQ(scan.present[day], day == 7 || day == 366) << day;
  EXPECT_NE(scan.time[7], 0u);
  // A DOS time holds the hour from bit 11 up, so 12:00 to 14:00 on one date adds 2 << 11 = 4096.
  EXPECT_EQ(scan.time[366] - scan.time[7], 2u << 11) << "two hours later in the DOS form";
}

// The newest list by file time, compared in 2-second steps; equal times
// go to the highest number. Times are seconds from a common even second.
TEST_F(SlotPreparation, NewestListWinsEqualTimesGoToTheHighestNumber) {
  struct Dated {
    const char* name;
    long long seconds;
  };
  struct Case {
    const char* label;
    std::vector<Dated> lists;
    const char* expected;
  };
  const Case cases[] = {
      {"January's list over last December's", {{"pnt24.360", -10 * 86400}, {"pnt24.005", 0}}, "PNT24.005"},
      {"equal times: the highest number", {{"pnt24.001", 0}, {"pnt24.120", 0}, {"pnt24.365", 0}}, "PNT24.365"},
      {"one second apart is one step", {{"pnt24.120", 1}, {"pnt24.365", 0}}, "PNT24.365"},
      {"two seconds apart is newer", {{"pnt24.120", 2}, {"pnt24.365", 0}}, "PNT24.120"},
      {"the newest of several", {{"pnt24.003", 3600}, {"pnt24.002", 7200}, {"pnt24.366", 0}}, "PNT24.002"},
  };
  for (const Case& c : cases) {
    // Lists left from the previous case would compete with this one's, so each case starts with an
    // empty folder.
    std::filesystem::remove_all(folder_.path());
    std::filesystem::create_directories(folder_.path());
    for (const Dated& list : c.lists) {
      touch(list.name);
      dated(list.name, list.seconds);
    }
    EXPECT_EQ(resolveDayNumber(name("PNT24.999")).view(), dir_ + "/" + c.expected) << c.label;
  }
}

TEST_F(SlotPreparation, NamesAndSizes) {
  touch("list.120", std::string(1000, 'a'));
  touch("plain.lst", std::string(77, 'b'));
  touch("empty.lst", "");
  touch("large.lst");
  // The size is above 2^32, so one cut to 32 bits would come out as 705032705 and fail the check
  // below.
  std::filesystem::resize_file(folder_ / "large.lst", 5'000'000'001);  // sparse: no room on the disk
  RunSettings settings;
  slotOf(settings, 1).input = {name("LIST.999"), name("LIST.999")};
  slotOf(settings, 2).input = {name("PLAIN.LST"), name("PLAIN.LST")};
  slotOf(settings, 3).input = {name("GONE.LST"), name("GONE.LST")};
  slotOf(settings, 4).input = {name("EMPTY.LST"), name("EMPTY.LST")};
  slotOf(settings, 5).input = {name("LIST.99"), name("LIST.99")};
  slotOf(settings, 6).input = {name("LARGE.LST"), name("LARGE.LST")};
  slotOf(settings, 7).input = {name("LIST999"), name("LIST999")};  // no full stop: a plain name
  // One step for each ".999" name, and the last one at the end.
  static std::string steps;
  // The lambda captures nothing and can use steps only because it is static; being static, it also
  // keeps its text if the test is repeated in one process.
  steps.clear();
  prepareSlots(settings, [](bool lastStep) { steps += lastStep ? "last" : "step,"; });
  EXPECT_EQ(steps, "step,last");
  EXPECT_EQ(slotOf(settings, 1).input.shown.view(), dir_ + "/LIST.120");
  EXPECT_EQ(slotOf(settings, 1).input.opened.view(), dir_ + "/LIST.120");
  EXPECT_EQ(slotOf(settings, 1).inputSize, 1000);
  EXPECT_EQ(slotOf(settings, 2).inputSize, 77);
  EXPECT_EQ(slotOf(settings, 3).inputSize, 0);
  EXPECT_EQ(slotOf(settings, 4).inputSize, 0);
  EXPECT_EQ(slotOf(settings, 5).input.shown.view(), dir_ + "/LIST.99");
  EXPECT_EQ(slotOf(settings, 6).inputSize, 5'000'000'001);
  EXPECT_EQ(slotOf(settings, 7).input.shown.view(), dir_ + "/LIST999");
}

}  // namespace
