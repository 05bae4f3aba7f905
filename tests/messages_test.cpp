#include "run/messages.h"

#include <string>

#include "runtime/console.h"

#include <gtest/gtest.h>

TEST(Messages, LogStampFormat) {
  EXPECT_EQ(logStamp({2002, 3, 5, 2}, {9, 4, 7, 55}).view(), " 05 Mar 09:04:07 BRAX ");
  EXPECT_EQ(logStamp({2002, 9, 30, 1}, {15, 23, 19, 0}).view(), " 30 Sep 15:23:19 BRAX ");
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  for (std::uint16_t month = 1; month <= 12; ++month) {
    EXPECT_EQ(logStamp({2024, month, 1, 0}, {0, 0, 0, 0}).part(5, 3).view(), months[month - 1]);
  }
}

TEST(Messages, ProgressPercent) {
  EXPECT_EQ(progressPercent(0, 0), 100.0L);  // an empty list is done
  EXPECT_EQ(progressPercent(50, 200), 25.0L);
}

namespace {

std::string screenRowText(int row) {
  const ScreenModel& screen = consoleScreen();
  return std::string(reinterpret_cast<const char*>(screenRow(screen, row)),
                     static_cast<std::size_t>(screenRowLength(screen, row)));
}

void consoleOfSize(int width, int height) {
  initScreen(consoleScreen(), width, height, 1, 1);
  bindOpenHandle(consoleOut, os::kNoHandle, FileMode::writing, writeConsoleBuffer, true);
}

TEST(Messages, ProgressLineIsRewrittenInPlace) {
  consoleOfSize(80, 25);
  startProgressLine();
  writeProgressLine(3, "PNT24.123", 10, 200);
  writeProgressLine(3, "PNT24.123", 10, 200);
  writeProgressLine(3, "PNT24.123", 199, 200);
  EXPECT_EQ(screenRowText(1), "  * Datei #3 PNT24.123 zu  99.5% bearbeitet.");
  EXPECT_EQ(screenRowText(2), "");
  EXPECT_EQ(cursorRow(), 1);
  EXPECT_EQ(cursorColumn(), 1);
}

TEST(Messages, ProgressLineWiderThanTheWindowMovesDownEachTime) {
  consoleOfSize(30, 10);
  startProgressLine();
  for (int expectedRow = 2; expectedRow <= 4; ++expectedRow) {
    writeProgressLine(1, "N", 1, 2);  // the same figure every time
    EXPECT_EQ(cursorRow(), expectedRow);
  }
  EXPECT_EQ(screenRowText(3), "  * Datei #1 N zu  50.0% bearb");
  EXPECT_EQ(screenRowText(4), "eitet.");
}

}  // namespace
