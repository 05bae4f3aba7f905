// The screen model behind the console: a grid of cells, a cursor and a
// record of what changed since the last presentation. It applies the byte
// rule, the wrap after the last column and the scroll, and knows nothing of
// any operating system; a presenter turns its changes into real output.
#pragma once

#include <cstdint>
#include <vector>

namespace brax {

// The columns of one row written since the last presentation; first > last
// when nothing changed.
struct RowSpan {
  std::int32_t first;
  std::int32_t last;
};

struct ScreenModel {
  // Window: left and top are 1, right is width, bottom is height.
  std::int32_t width = 0;
  std::int32_t height = 0;
  // Cursor, counted from 1, always inside the window.
  std::int32_t column = 1;
  std::int32_t row = 1;
  // Every written cell and every blanked row gets it; nothing changes it.
  std::uint8_t attribute = 0x07;

  // The rows are kept in a ring, so a scroll costs one row, not the window
  // (a console window may be 9,001 rows high): row r of the window is
  // stored at place (top + r - 1) % height. Read them through screenRow,
  // screenCell and changedSpan.
  std::vector<unsigned char> cells;  // width * height, place after place
  std::vector<RowSpan> changed;      // one per place
  std::int32_t top = 0;
  // Scrolls since the last presentation. The spans above are already in
  // the coordinates after those scrolls; a scroll blanks the bottom row
  // without marking it changed (every presenter's scroll does that itself).
  std::int32_t scrolledRows = 0;
  // Every scroll since initScreen; never cleared.
  std::uint64_t scrollCount = 0;

  // Called just before each scroll, while the top row still holds what
  // scrolls away: the moment for a presenter to make that row final.
  void (*beforeScroll)(ScreenModel& screen) = nullptr;
};

// Sizes the model once (the only allocation), fills it with spaces and
// places the cursor. Width and height are at least 1.
void initScreen(ScreenModel& screen, std::int32_t width, std::int32_t height, std::int32_t column,
                std::int32_t row);

// Applies the byte rule to each byte in order.
void writeScreenBytes(ScreenModel& screen, const unsigned char* bytes, std::int32_t count);

// Moves the cursor when the position lies inside the window; returns false
// and changes nothing otherwise.
bool moveScreenCursor(ScreenModel& screen, std::int32_t column, std::int32_t row);

// Where row `row` of the window is kept.
inline std::size_t screenPlace(const ScreenModel& screen, std::int32_t row) {
  std::int32_t place = screen.top + row - 1;
  return static_cast<std::size_t>(place >= screen.height ? place - screen.height : place);
}

inline const unsigned char* screenRow(const ScreenModel& screen, std::int32_t row) {
  return screen.cells.data() + screenPlace(screen, row) * static_cast<std::size_t>(screen.width);
}

// The byte in a cell; column and row inside the window.
inline unsigned char screenCell(const ScreenModel& screen, std::int32_t column, std::int32_t row) {
  return screenRow(screen, row)[column - 1];
}

// The columns of a row written since the last presentation.
inline RowSpan changedSpan(const ScreenModel& screen, std::int32_t row) {
  return screen.changed[screenPlace(screen, row)];
}

// The row's length without its trailing spaces.
std::int32_t screenRowLength(const ScreenModel& screen, std::int32_t row);

// Forgets the change record: every change has been presented.
void clearScreenChanges(ScreenModel& screen);

}  // namespace brax
