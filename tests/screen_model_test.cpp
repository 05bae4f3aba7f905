/*
 * Checks the screen model, which turns written bytes into cells, cursor moves and scrolls, and the
 * console functions that work on top of it. The tests set up a screen with initScreen, feed it
 * through put or moveScreenCursor, and compare rows, cursor and change record. Columns and rows
 * count from 1. Most tests use a ScreenModel of their own; the last one works on the shared
 * consoleScreen() and so initialises it first.
 */
#include "console/screen_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

using namespace brax;

namespace {

// The length comes from the view, so a NUL inside the bytes is written like the others instead of
// ending the text.
void put(ScreenModel& screen, std::string_view bytes) {
  writeScreenBytes(screen, reinterpret_cast<const unsigned char*>(bytes.data()),
                   static_cast<std::int32_t>(bytes.size()));
}

// The row is read by its length, not up to a NUL, because a NUL can be a cell.
std::string rowText(const ScreenModel& screen, std::int32_t row) {
  return std::string(reinterpret_cast<const char*>(screenRow(screen, row)),
                     static_cast<std::size_t>(screenRowLength(screen, row)));
}

std::vector<std::string> rowsOf(const ScreenModel& screen) {
  std::vector<std::string> rows;
  for (std::int32_t row = 1; row <= screen.height; ++row) rows.push_back(rowText(screen, row));
  return rows;
}

// One screen, the steps run on it and the state they must leave. The steps may hold checks of
// their own for the states in between.
struct ByteRuleCase {
  const char* label;
  std::int32_t width, height, startColumn, startRow;
  std::function<void(ScreenModel&)> steps;
  std::vector<std::string> rows;  // every row, trailing spaces removed
  std::int32_t column, row;       // the cursor afterwards
};

// 36 characters: the bracket opens in column 24 and the eleven dots fill columns 25 to 35, so the
// cursor stands in column 37 after it.
const std::string kConfigLine = "  > lese Konfiguration [...........]";

// A byte in the last column moves the cursor to the next row at once, not when the next byte
// comes. That is why a line as wide as the window followed by CR LF goes down two rows, and why a
// BS right after the wrap finds itself at column 1 and stays there.
TEST(ScreenModel, ByteRuleWrapScrollAndCursor) {
  // clang-format off
  const ByteRuleCase cases[] = {
      {"line end on the bottom row scrolls; cursorRow-1 names the line", 10, 3, 1, 3,
       [](ScreenModel& s) {
         put(s, "abc\r\n");
         EXPECT_EQ(s.row, 3);
         // The line feed on the bottom row scrolled "abc" up to row 2 and left the cursor on row
         // 3, so row - 1 is the line just written. "xy" then covers only its first two cells,
         // which leaves "xyc".
         EXPECT_TRUE(moveScreenCursor(s, 1, s.row - 1));
         put(s, "xy\r\n");
       },
       {"", "xyc", ""}, 1, 3},
      {"progress line rewritten in place stays on its row", 20, 3, 1, 3,
       [](ScreenModel& s) {
         put(s, "  * 10.0%\r\n");
         // Only the first line feed scrolls. Each pass starts on row 3, goes up to row 2 and comes
         // back with its line feed, so fifty passes still leave one line.
         for (int i = 0; i < 50; ++i) {
           moveScreenCursor(s, 1, s.row - 1);
           put(s, "  * 99.9%\r\n");
         }
       },
       {"", "  * 99.9%", ""}, 1, 3},
      {"configuration dots turned into stars", 80, 4, 1, 1,
       [](ScreenModel& s) {
         put(s, kConfigLine);
         EXPECT_EQ(s.column, 37);
         // 37 - 12 = 25, the column of the first dot.
         EXPECT_TRUE(moveScreenCursor(s, s.column - 12, s.row));
         EXPECT_EQ(s.column, 25);
         put(s, "***");
       },
       {"  > lese Konfiguration [***........]", "", "", ""}, 28, 1},
      {"line as wide as the window: two rows down, the row between kept", 10, 4, 1, 1,
       [](ScreenModel& s) {
         // LF alone keeps the column, still 1 here, so "old" lands at the start of row 2. The full
         // line then wraps onto that row and its CR LF leaves it without writing there.
         put(s, "\nold");
         moveScreenCursor(s, 1, 1);
         put(s, "0123456789\r\n");
       },
       {"0123456789", "old", "", ""}, 1, 3},
      {"line as wide as the window on the bottom row scrolls twice", 10, 3, 1, 3,
       [](ScreenModel& s) { put(s, "0123456789\r\n"); }, {"0123456789", "", ""}, 1, 3},
      {"longer line wraps; cursorRow-1 is the start of its last row", 10, 4, 1, 1,
       [](ScreenModel& s) {
         put(s, "abcdefghijKLM\r\n");
         // The 13 characters fill row 1 and put KLM on row 2; the line feed leads to row 3, so row
         // - 1 is the wrapped rest and "k" replaces the K.
         EXPECT_TRUE(moveScreenCursor(s, 1, s.row - 1));
         put(s, "k");
       },
       {"abcdefghij", "kLM", "", ""}, 2, 2},
      {"BS at column 1 does nothing, elsewhere moves left and keeps the cell", 10, 2, 1, 1,
       [](ScreenModel& s) { put(s, "\b\bab\b"); }, {"ab", ""}, 2, 1},
      {"BS then a byte overwrites", 10, 2, 1, 1, [](ScreenModel& s) { put(s, "ab\bX"); }, {"aX", ""}, 3, 1},
      {"BS at the left edge of a wrapped row stays there", 3, 3, 1, 1, [](ScreenModel& s) { put(s, "abc\b"); },
       {"abc", "", ""}, 1, 2},
      {"BEL changes nothing", 10, 2, 1, 1, [](ScreenModel& s) { put(s, "a\ab\a"); }, {"ab", ""}, 3, 1},
      {"TAB, 0x1A, NUL, ESC and 0xFF are cells", 10, 2, 1, 1,
       [](ScreenModel& s) { put(s, std::string_view("a\tb\x1a\0\x1b\xff", 7)); },
       {std::string("a\tb\x1a\0\x1b\xff", 7), ""}, 8, 1},
      {"LF keeps the column, CR keeps the row", 10, 3, 1, 1, [](ScreenModel& s) { put(s, "ab\ncd\rX"); },
       {"ab", "X cd", ""}, 2, 2},
      {"many line feeds scroll everything away", 5, 3, 1, 1,
       [](ScreenModel& s) { put(s, "a\r\nb\r\nc\n\n\n\n"); }, {"", "", ""}, 2, 3},
  };
  // clang-format on
  for (const ByteRuleCase& c : cases) {
    // The checks are shared by all cases, so the trace is what names the failing one, also for
    // checks inside its steps.
    SCOPED_TRACE(c.label);
    ScreenModel screen;
    initScreen(screen, c.width, c.height, c.startColumn, c.startRow);
    c.steps(screen);
    EXPECT_EQ(rowsOf(screen), c.rows);
    EXPECT_EQ(screen.column, c.column);
    EXPECT_EQ(screen.row, c.row);
  }
}

TEST(ScreenModel, MoveOutsideTheWindowDoesNothing) {
  ScreenModel screen;
  initScreen(screen, 10, 4, 3, 2);
  // Just past each edge of a window of 10 by 4, then two far values. A refused move leaves both
  // coordinates alone, even where one of them was valid.
  const std::pair<int, int> outside[] = {{0, 2}, {11, 2}, {3, 0}, {3, 5}, {-1, -1}, {INT32_MAX, 1}};
  for (auto [column, row] : outside) {
    EXPECT_FALSE(moveScreenCursor(screen, column, row)) << column << "," << row;
    EXPECT_EQ(screen.column, 3);
    EXPECT_EQ(screen.row, 2);
  }
  // The far corner still belongs to the window.
  EXPECT_TRUE(moveScreenCursor(screen, 10, 4));
  EXPECT_EQ(screen.column, 10);
  EXPECT_EQ(screen.row, 4);
}

TEST(ScreenModel, RowsCountFromTheTopOfATallBuffer) {
  ScreenModel screen;
  // Row 280 of 300 is not the bottom, so the line feed moves down to 281 without a scroll.
  initScreen(screen, 80, 300, 1, 280);
  EXPECT_EQ(screen.row, 280);
  put(screen, "line\r\n");
  EXPECT_EQ(screen.row, 281);
  EXPECT_TRUE(moveScreenCursor(screen, 1, 279));
  put(screen, "above");
  EXPECT_EQ(rowText(screen, 279), "above");
  EXPECT_EQ(rowText(screen, 280), "line");
  EXPECT_EQ(screen.scrolledRows, 0);
}

// The change record is what a presenter repaints: the spans must cover
// every written cell, follow the rows through a scroll, and the hook must
// see the top row before it is gone.
TEST(ScreenModel, ChangeRecordFollowsWritesAndScrolls) {
  ScreenModel screen;
  initScreen(screen, 10, 3, 1, 1);
  std::vector<std::string> topRowsSeen;
  static std::vector<std::string>* seen;
  // The hook captures nothing and reaches the local vector through this static pointer, which must
  // be set before the first scroll.
  seen = &topRowsSeen;
  screen.beforeScroll = [](ScreenModel& s) { seen->push_back(rowText(s, 1)); };

  put(screen, "ab");
  moveScreenCursor(screen, 7, 2);
  // x goes into column 7, the two BS lead from 8 back to 6, and y goes there: the span is 6 to 7
  // although the writes ran backwards.
  put(screen, "x\b\by");
  EXPECT_EQ(changedSpan(screen, 1).first, 1);
  EXPECT_EQ(changedSpan(screen, 1).last, 2);
  EXPECT_EQ(changedSpan(screen, 2).first, 6);
  EXPECT_EQ(changedSpan(screen, 2).last, 7);
  // A first greater than last means that nothing in the row changed.
  EXPECT_GT(changedSpan(screen, 3).first, changedSpan(screen, 3).last);

  clearScreenChanges(screen);
  moveScreenCursor(screen, 1, 3);
  // Two line feeds on the bottom row scroll twice: the hook sees "ab", then the former row 2, and
  // "cd" ends on row 1.
  put(screen, "cd\r\n\n");
  EXPECT_EQ(topRowsSeen, (std::vector<std::string>{"ab", "     yx"}));
  EXPECT_EQ(screen.scrolledRows, 2);
  EXPECT_EQ(rowsOf(screen), (std::vector<std::string>{"cd", "", ""}));
  EXPECT_EQ(changedSpan(screen, 1).first, 1);  // "cd" moved up with its row
  EXPECT_EQ(changedSpan(screen, 1).last, 2);
  for (std::int32_t row = 2; row <= 3; ++row) EXPECT_GT(changedSpan(screen, row).first, changedSpan(screen, row).last);
}

// The console write step as consoleOut calls it: the buffer is consumed,
// the cursor stands past the text, and no I/O code is ever left pending.
TEST(ConsoleWrite, StepConsumesTheBufferIntoTheScreen) {
  initScreen(consoleScreen(), 80, 25, 1, 25);
  TextFile file;
  const std::string text = kConfigLine;
  std::memcpy(file.buffer, text.data(), text.size());
  // position is the number of bytes waiting in the buffer; the write step sets it back to 0.
  file.position = static_cast<std::int32_t>(text.size());
  writeConsoleBuffer(file);
  EXPECT_EQ(file.position, 0);
  EXPECT_FALSE(ioPending());
  EXPECT_EQ(cursorColumn(), 37);
  EXPECT_EQ(cursorRow(), 25);
  moveCursor(cursorColumn() - 12, cursorRow());
  // Column 0 lies outside the window, so the cursor must stay in column 25 where the line before
  // put it.
  moveCursor(0, cursorRow());
  EXPECT_EQ(cursorColumn(), 25);
  const unsigned char star = '*';
  consoleWriteBytes(&star, 1);
  EXPECT_EQ(rowText(consoleScreen(), 25), "  > lese Konfiguration [*..........]");
  EXPECT_EQ(cursorColumn(), 26);
}

}  // namespace
