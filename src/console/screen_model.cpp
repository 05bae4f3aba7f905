#include "console/screen_model.h"

#include <cstring>

namespace brax {

namespace {

constexpr RowSpan kUnchanged = {INT32_MAX, 0};

unsigned char* rowCells(ScreenModel& screen, std::int32_t row) {
  return screen.cells.data() + screenPlace(screen, row) * static_cast<std::size_t>(screen.width);
}

// The top row's place becomes the bottom row's, blank: one row of work.
void scrollUp(ScreenModel& screen) {
  if (screen.beforeScroll != nullptr) screen.beforeScroll(screen);
  std::memset(rowCells(screen, 1), ' ', static_cast<std::size_t>(screen.width));
  screen.changed[screenPlace(screen, 1)] = kUnchanged;
  screen.top = screen.top + 1 == screen.height ? 0 : screen.top + 1;
  if (screen.scrolledRows < INT32_MAX) ++screen.scrolledRows;
  ++screen.scrollCount;
}

bool isCellByte(unsigned char byte) { return byte != 0x07 && byte != 0x08 && byte != 0x0A && byte != 0x0D; }

// Writes a run of cell bytes that ends at the row's end at the latest.
void putCells(ScreenModel& screen, const unsigned char* bytes, std::int32_t count) {
  std::memcpy(rowCells(screen, screen.row) + (screen.column - 1), bytes, static_cast<std::size_t>(count));
  RowSpan& span = screen.changed[screenPlace(screen, screen.row)];
  if (screen.column < span.first) span.first = screen.column;
  if (screen.column + count - 1 > span.last) span.last = screen.column + count - 1;
  screen.column += count;
}

}  // namespace

void initScreen(ScreenModel& screen, std::int32_t width, std::int32_t height, std::int32_t column,
                std::int32_t row) {
  screen.width = width;
  screen.height = height;
  screen.cells.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), ' ');
  screen.changed.assign(static_cast<std::size_t>(height), kUnchanged);
  screen.top = 0;
  screen.scrolledRows = 0;
  screen.scrollCount = 0;
  screen.column = 1;
  screen.row = 1;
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
        ++screen.row;
        break;
      case 0x0D:
        screen.column = 1;
        break;
      default: {
        // A run of cells up to the row's end goes in one copy; the wrap
        // below then applies as after its last byte.
        std::int32_t room = screen.width - screen.column + 1;
        std::int32_t run = 1;
        while (run < room && i + run < count && isCellByte(bytes[i + run])) ++run;
        putCells(screen, bytes + i, run);
        i += run - 1;
        break;
      }
    }
    // The cursor leaves the last column as soon as it is written there.
    if (screen.column > screen.width) {
      screen.column = 1;
      ++screen.row;
    }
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

}  // namespace brax
