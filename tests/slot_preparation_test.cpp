#include "config/slot_preparation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/day_number_scan.h"
#include "support/scratch_folder.h"

using namespace brax;

namespace {

class SlotPreparation : public testing::Test {
 protected:
  void touch(const std::string& name, const std::string& bytes = "x") {
    testsupport::writeWholeFile(folder_ / name, bytes);
  }
  BoundedText name(const std::string& relative) const { return BoundedText(dir_ + "/" + relative); }

  testsupport::ScratchFolder folder_{"slots"};
  const std::string dir_ = folder_.path();
};

TEST_F(SlotPreparation, HighestDayNumberWinsCaseBlind) {
  touch("pnt24.001");
  touch("PNT24.120");
  touch("pnt24.365");
  touch("pnt24.366x");
  touch("pnt24.400");
  EXPECT_EQ(resolveDayNumber(name("PNT24.999")).view(), dir_ + "/PNT24.365");
}

TEST_F(SlotPreparation, NoDayNumberFileGivesDayZero) {
  touch("pnt24.000");
  EXPECT_EQ(resolveDayNumber(name("PNT24.999")).view(), dir_ + "/PNT24.000");
  EXPECT_EQ(resolveDayNumber(name("NODIR/PNT24.999")).view(), dir_ + "/NODIR/PNT24.000");
}

TEST_F(SlotPreparation, ScanListsOnlyThreeDigitDayNumbers) {
  touch("pnt24.007");
  touch("Pnt24.366");
  touch("pnt24.367");
  touch("pnt24.12");
  touch("pnt25.100");
  bool present[kHighestDayNumber + 1];
  ASSERT_TRUE(scanDayNumbers(name("PNT24."), present));
  for (int day = 0; day <= kHighestDayNumber; ++day) EXPECT_EQ(present[day], day == 7 || day == 366) << day;
}

TEST_F(SlotPreparation, NamesAndSizes) {
  touch("list.120", std::string(1000, 'a'));
  touch("plain.lst", std::string(77, 'b'));
  touch("empty.lst", "");
  touch("large.lst");
  std::filesystem::resize_file(folder_ / "large.lst", 5'000'000'001);  // sparse: no room on the disk
  RunSettings settings;
  slotOf(settings, 1).inputName = name("LIST.999");
  slotOf(settings, 2).inputName = name("PLAIN.LST");
  slotOf(settings, 3).inputName = name("GONE.LST");
  slotOf(settings, 4).inputName = name("EMPTY.LST");
  slotOf(settings, 5).inputName = name("LIST.99");
  slotOf(settings, 6).inputName = name("LARGE.LST");
  // One step for each ".999" name, and the last one at the end.
  static std::string steps;
  steps.clear();
  prepareSlots(settings, [](bool lastStep) { steps += lastStep ? "last" : "step,"; });
  EXPECT_EQ(steps, "step,last");
  EXPECT_EQ(slotOf(settings, 1).inputName.view(), dir_ + "/LIST.120");
  EXPECT_EQ(slotOf(settings, 1).inputSize, 1000);
  EXPECT_EQ(slotOf(settings, 2).inputSize, 77);
  EXPECT_EQ(slotOf(settings, 3).inputSize, 0);
  EXPECT_EQ(slotOf(settings, 4).inputSize, 0);
  EXPECT_EQ(slotOf(settings, 5).inputName.view(), dir_ + "/LIST.99");
  EXPECT_EQ(slotOf(settings, 6).inputSize, 5'000'000'001);
}

}  // namespace
