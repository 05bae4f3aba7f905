/*
 * Keeps a text screen in memory as a grid of bytes with a 1-based cursor. Written bytes either
 * move the cursor or fill a cell, and running past the last row scrolls the grid. Each row's span
 * of changed columns and the count of scrolled rows build up until clearScreenChanges resets them.
 * Call initScreen first, since it sizes the storage the others index.
 */
#include "runtime/screen_model.h"

#include <cstring>

namespace {

// An empty span: the first cell written, say column 5, lowers first to 5 and raises last to 5.
constexpr RowSpan kUnchanged = {INT32_MAX, 0};

unsigned char* rowCells(ScreenModel& screen, std::int32_t row) {
  return screen.cells.data() + static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(screen.width);
}

void scrollUp(ScreenModel& screen) {
  // The hook runs before anything moves, while the top row about to be lost is still in the grid.
  if (screen.beforeScroll != nullptr) screen.beforeScroll(screen);
  std::size_t width = static_cast<std::size_t>(screen.width);
  std::memmove(rowCells(screen, 1), rowCells(screen, 2), width * static_cast<std::size_t>(screen.height - 1));
  std::memset(rowCells(screen, screen.height), ' ', width);
  // The spans move up with their rows, so they still describe the same text.
  std::memmove(screen.changed.data(), screen.changed.data() + 1,
               sizeof(RowSpan) * static_cast<std::size_t>(screen.height - 1));
  screen.changed[static_cast<std::size_t>(screen.height - 1)] = kUnchanged;
  if (screen.scrolledRows < INT32_MAX) ++screen.scrolledRows;
}

void putCell(ScreenModel& screen, unsigned char byte) {
  rowCells(screen, screen.row)[screen.column - 1] = byte;
  RowSpan& span = screen.changed[static_cast<std::size_t>(screen.row - 1)];
  if (screen.column < span.first) span.first = screen.column;
  if (screen.column > span.last) span.last = screen.column;
  ++screen.column;
}

}  // namespace

void initScreen(ScreenModel& screen, std::int32_t width, std::int32_t height, std::int32_t column,
                std::int32_t row) {
  screen.width = width;
  screen.height = height;
  screen.cells.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), ' ');
  screen.changed.assign(static_cast<std::size_t>(height), kUnchanged);
  screen.scrolledRows = 0;
  screen.column = 1;
  screen.row = 1;
  // A position outside the grid is refused, which leaves the cursor at 1, 1.
  moveScreenCursor(screen, column, row);
}

void writeScreenBytes(ScreenModel& screen, const unsigned char* bytes, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    switch (bytes[i]) {
      case 0x07:
        break;
      case 0x08:
        if (screen.column > 1) --screen.column;
        break;
      case 0x0A:
        // The column stays; only 0x0D returns it to 1.
        ++screen.row;
        break;
      case 0x0D:
        screen.column = 1;
        break;
      default:
        putCell(screen, bytes[i]);
        break;
    }
    // The cursor leaves the last column as soon as it is written there.
    if (screen.column > screen.width) {
      screen.column = 1;
      ++screen.row;
    }
    // On an 80 by 25 screen, a byte put at column 80 of row 25 scrolls at once and leaves the
    // cursor at column 1 of row 25.
    while (screen.row > screen.height) {
      scrollUp(screen);
      --screen.row;
    }
  }
}

bool moveScreenCursor(ScreenModel& screen, std::int32_t column, std::int32_t row) {
  if (column < 1 || column > screen.width || row < 1 || row > screen.height) return false;
  screen.column = column;
  screen.row = row;
  return true;
}

// Trailing spaces don't count, even written ones, so a blank row gives 0.
std::int32_t screenRowLength(const ScreenModel& screen, std::int32_t row) {
  const unsigned char* cells = screenRow(screen, row);
  std::int32_t length = screen.width;
  while (length > 0 && cells[length - 1] == ' ') --length;
  return length;
}

void clearScreenChanges(ScreenModel& screen) {
  for (RowSpan& span : screen.changed) span = kUnchanged;
  screen.scrolledRows = 0;
}
