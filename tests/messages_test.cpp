#include "run/messages.h"
#include "run/progress_figure.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "clock/file_time.h"

using namespace brax;

// A stamp in every month: the German month names, two-digit fields.
TEST(Messages, LogStampFormat) {
  struct Case {
    LocalDate date;
    LocalTime time;
    const char* stamp;
  };
  const Case cases[] = {
      {{2024, 1, 1, 1}, {0, 0, 0, 0}, " 01 Jan 00:00:00 BRAX "},
      {{2024, 2, 29, 4}, {23, 59, 59, 99}, " 29 Feb 23:59:59 BRAX "},
      {{2002, 3, 5, 2}, {9, 4, 7, 55}, " 05 Mar 09:04:07 BRAX "},
      {{2024, 4, 10, 3}, {10, 10, 10, 0}, " 10 Apr 10:10:10 BRAX "},
      {{2024, 5, 15, 3}, {12, 0, 0, 0}, " 15 Mai 12:00:00 BRAX "},
      {{2024, 6, 20, 4}, {1, 2, 3, 0}, " 20 Jun 01:02:03 BRAX "},
      {{2024, 7, 4, 4}, {7, 30, 0, 0}, " 04 Jul 07:30:00 BRAX "},
      {{2024, 8, 31, 6}, {18, 45, 9, 0}, " 31 Aug 18:45:09 BRAX "},
      {{2002, 9, 30, 1}, {15, 23, 19, 0}, " 30 Sep 15:23:19 BRAX "},
      {{2024, 10, 3, 4}, {3, 3, 3, 0}, " 03 Okt 03:03:03 BRAX "},
      {{2024, 11, 11, 1}, {11, 11, 11, 0}, " 11 Nov 11:11:11 BRAX "},
      {{2024, 12, 24, 2}, {20, 0, 59, 0}, " 24 Dez 20:00:59 BRAX "},
  };
  for (const Case& c : cases) EXPECT_EQ(logStamp(c.date, c.time).view(), c.stamp);
}

namespace {

// A clock that moves on by `tick` hundredths at every reading, from a
// start before midnight of 31 March to 1 April.
struct SteppedClock {
  std::int64_t now;  // hundredths since 31 March 00:00:00.00
  std::int64_t tick;
} stepped;

constexpr std::int64_t kDay = 24 * 60 * 60 * 100;

std::int64_t readStepped() {
  std::int64_t now = stepped.now;
  stepped.now += stepped.tick;
  return now;
}

LocalDate steppedDate() {
  return readStepped() < kDay ? LocalDate{2024, 3, 31, 0} : LocalDate{2024, 4, 1, 1};
}

LocalTime steppedTime() {
  std::int64_t ofDay = readStepped() % kDay;
  return {static_cast<std::uint16_t>(ofDay / 360000), static_cast<std::uint16_t>(ofDay / 6000 % 60),
          static_cast<std::uint16_t>(ofDay / 100 % 60), static_cast<std::uint16_t>(ofDay % 100)};
}

}  // namespace

// Wherever midnight falls among the readings, the stamp names a moment
// that was: the last second of 31 March or the first of 1 April, never
// 1 April 23:59:59 nor 31 March 00:00:00.
TEST(Messages, LogStampAtMidnightNamesOneDay) {
  setLogClock({steppedDate, steppedTime});
  for (std::int64_t tick : {1, 2, 3, 7}) {
    for (std::int64_t before = 1; before <= 4 * tick; ++before) {
      stepped = {kDay - before, tick};
      std::string stamp(logStampNow().view());
      EXPECT_TRUE(stamp == " 31 Mar 23:59:59 BRAX " || stamp == " 01 Apr 00:00:00 BRAX ")
          << stamp << " tick " << tick << " before " << before;
    }
  }
  stepped = {kDay / 2, 1};
  EXPECT_EQ(logStampNow().view(), " 31 Mar 12:00:00 BRAX ");
  setLogClock({currentDate, currentTime});
}

// Lists of 2 GiB and more, up to sizes no list reaches, where the figure's
// extended precision no longer tells counts one step apart.
const std::int64_t kLargeSizes[] = {
    std::int64_t{1} << 31,        // just past the signed 32-bit range
    3'000'000'001,                // between 2^31 and 2^32
    (std::int64_t{1} << 32) + 1,  // just past 2^32
    5'000'000'000,                // past 2^32
    (std::int64_t{1} << 50) - 1,  // the largest whose steps are used
    1'000'000'000'000'000'007,
    INT64_MAX,
};

// The count at the rounding point `point` (bytesRead * 2000 / size crossing
// it), within a count; INT64_MAX past the range.
std::int64_t countAtPoint(std::int64_t point, std::int64_t size) {
  long double count = static_cast<long double>(size) * static_cast<long double>(point) / 2000;
  return count >= 0x1p63L ? INT64_MAX : static_cast<std::int64_t>(count);
}

// Readings in the same step, neither on a rounding point, must show the
// same figure, or the progress line would skip a change.
TEST(Messages, ProgressStepsNeverHideAFigureChange) {
  auto sameFigureWithinSteps = [](std::int64_t size, std::int64_t from, std::int64_t to) {
    ProgressStep previous = progressStep(from, size);
    BoundedText previousFigure = progressFigure(from, size);
    for (std::int64_t read = from + 1; read <= to; ++read) {
      ProgressStep step = progressStep(read, size);
      BoundedText figure = progressFigure(read, size);
      if (step.step == previous.step && !step.onPoint && !previous.onPoint) {
        ASSERT_EQ(figure.view(), previousFigure.view()) << "size " << size << " read " << read;
      }
      previous = step;
      previousFigure = figure;
    }
  };
  for (std::int64_t size : {1, 3, 7, 20, 400, 1000, 12345, 99999})
    sameFigureWithinSteps(size, 0, size + size / 5);
  // Large lists: around every rounding point.
  for (std::int64_t size : {std::int64_t{0x7FFFFFFF}, std::int64_t{1234567891}, std::int64_t{52429810}}) {
    for (std::int64_t point = 1; point < 2000; point += 2) {
      std::int64_t near = countAtPoint(point, size);
      sameFigureWithinSteps(size, near - 3, near + 3);
    }
  }
  for (std::int64_t size : kLargeSizes) {
    for (std::int64_t point = 1; point <= 1999; point += 2) {
      std::int64_t near = countAtPoint(point, size);
      sameFigureWithinSteps(size, near - 3, near + 3);
    }
  }
  // Small lists that grew to counts near 2^50: figures in the millions of
  // percent.
  for (std::int64_t size : {3, 7, 12345})
    sameFigureWithinSteps(size, (std::int64_t{1} << 50) - 20000, (std::int64_t{1} << 50) + 3);
  EXPECT_TRUE(progressStep(1, 2000).onPoint);   // exactly 0.05%
  EXPECT_FALSE(progressStep(2, 2000).onPoint);  // 0.1% is no rounding point
}

// The figure of lists of 2 GiB and more, at the rounding points too.
TEST(Messages, ProgressFigureOfListsPastTwoGiB) {
  struct Case {
    std::int64_t bytesRead;
    std::int64_t inputSize;
    const char* figure;
  };
  const Case cases[] = {
      {1'073'741'824, 2'147'483'648, "50.0"},                                            // a size of 2^31
      {2'147'483'648, 3'000'000'000, "71.6"},                                            // a count of 2^31
      {3'900'000'000, 4'000'000'000, "97.5"},  {4'294'967'296, 4'294'967'297, "100.0"},  // 2^32 of 2^32 + 1
      {4'997'499'999, 5'000'000'000, "99.9"},                                            // just below 99.95
      {4'997'500'001, 5'000'000'000, "100.0"},                                           // just above
      {2'999'999, 6'000'000'000, "0.0"},                                                 // just below 0.05
      {3'000'001, 6'000'000'000, "0.1"},                                                 // just above
      {9'000'000'000, 6'000'000'000, "150.0"},                                           // a list that grew
      {INT64_MAX / 2, INT64_MAX, "50.0"},      {INT64_MAX, INT64_MAX, "100.0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(progressFigure(c.bytesRead, c.inputSize).view(), c.figure)
        << c.bytesRead << " of " << c.inputSize;
  }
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

// Most lines are left out without a look at the figure: the screen must
// still show the figure of every byte count as it is reached, rounding
// points included, and past the end of a list that grew.
TEST(Messages, ProgressLineShowsEveryFigureAsItIsReached) {
  auto showsFigure = [](std::int64_t read, std::int64_t size) {
    writeProgressLine(2, "N", read, size);
    std::string figure(progressFigure(read, size).view());
    ASSERT_EQ(screenRowText(1),
              "  * Datei #2 N zu " + std::string(5 - figure.size(), ' ') + figure + "% bearbeitet.")
        << "size " << size << " read " << read;
  };
  for (std::int64_t size : {1, 7, 200, 2001, 12345}) {
    consoleOfSize(80, 25);
    startProgressLine();
    for (std::int64_t read = 0; read <= size + size / 5 + 2; ++read) showsFigure(read, size);
  }
  // Lists of 2 GiB and more: counts on both sides of every rounding point
  // up to 110%, and between them counts of the step just written.
  for (std::int64_t size : kLargeSizes) {
    consoleOfSize(80, 25);
    startProgressLine();
    for (std::int64_t point = 1; point <= 2199; point += 2) {
      std::int64_t near = countAtPoint(point, size);
      if (near > INT64_MAX - 2) break;
      for (std::int64_t read = near - 2; read <= near + 2; ++read) showsFigure(read, size);
      ASSERT_FALSE(testing::Test::HasFatalFailure());
    }
  }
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

// Leaving out a rewrite is right only where it cannot change the screen:
// whatever is left out, the screen, the rows scrolled away and the cursor
// are those of writing every line and moving back onto it.
TEST(Messages, ProgressLinesLeftOutChangeNothingOnScreen) {
  struct Case {
    const char* label;
    int width;
    int height;
    int startRow;
    std::vector<std::int32_t> bytesRead;  // of 200
  };
  const Case cases[] = {
      {"fits, middle of the window", 80, 25, 5, {10, 10, 10, 11, 199, 199}},
      {"fits, from the bottom row", 80, 4, 4, {10, 10, 10, 100, 100}},
      {"wider than the window, from the top", 30, 6, 1, {100, 100, 100, 100, 100, 100, 100, 100}},
      {"wider than the window, on the bottom row", 30, 4, 3, {100, 100, 100, 100, 100, 101, 101}},
      {"as wide as the window", 37, 5, 1, {100, 100, 100, 100, 100, 100}},
  };
  for (const Case& c : cases) {
    consoleOfSize(c.width, c.height);
    moveCursor(1, c.startRow);
    ScreenModel expected;
    initScreen(expected, c.width, c.height, 1, c.startRow);
    startProgressLine();
    for (std::int32_t read : c.bytesRead) {
      writeProgressLine(1, "N", read, 200);
      std::string figure(progressFigure(read, 200).view());
      std::string line =
          "  * Datei #1 N zu " + std::string(5 - figure.size(), ' ') + figure + "% bearbeitet.\r\n";
      writeScreenBytes(expected, reinterpret_cast<const unsigned char*>(line.data()),
                       static_cast<std::int32_t>(line.size()));
      moveScreenCursor(expected, 1, expected.row - 1);
    }
    const ScreenModel& screen = consoleScreen();
    EXPECT_EQ(screen.scrollCount, expected.scrollCount) << c.label;
    for (std::int32_t row = 1; row <= screen.height; ++row) {
      EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(screenRow(screen, row)), screen.width),
                std::string_view(reinterpret_cast<const char*>(screenRow(expected, row)), expected.width))
          << c.label << ", row " << row;
    }
    EXPECT_EQ(cursorColumn(), expected.column) << c.label;
    EXPECT_EQ(cursorRow(), expected.row) << c.label;
  }
}

}  // namespace

// A line of BRAX.CFG as a problem line shows it: control bytes as '?', cut
// so that "  ? " and the text fit one row of 80 columns.
TEST(Messages, ALineNotUnderstoodFitsOneScreenRow) {
  struct Case {
    std::int32_t number;
    std::string line;
    std::string text;
  };
  const std::string prefix = "BRAX.CFG Zeile ";
  const Case cases[] = {
      {1, "NODELIST3D_1=x", prefix + "1 nicht verstanden: NODELIST3D_1=x"},
      {12, std::string("\tZONE_1 \x01\x1B[2J\x7F\xE4", 15), prefix + "12 nicht verstanden: ?ZONE_1 ??[2J?\xE4"},
      {3, "LOGFILE=" + std::string(200, 'x'), prefix + "3 nicht verstanden: LOGFILE=" + std::string(32, 'x')},
      {100, "LOGFILE=" + std::string(200, 'x'), prefix + "100 nicht verstanden: LOGFILE=" + std::string(30, 'x')},
  };
  for (const Case& c : cases) {
    BoundedText text = lineNotUnderstoodText(c.number, BoundedText(c.line));
    EXPECT_EQ(text.view(), c.text);
    EXPECT_LE(text.length() + 4, 79);
  }
}
