// The screen model with arbitrary sizes, bytes and cursor moves, against a
// model of the byte rule written apart that applies one byte at a time:
// BEL nothing, BS one column left but not past the left edge, LF one row
// down, CR to the left edge, every other byte a cell; the wrap right after
// the last column, the scroll below the bottom row. Checked after every
// step: the same cells and cursor, the cursor inside the window, every
// changed span inside its row and covering every cell that differs from
// what was last presented, the scroll count, and the rows handed to
// beforeScroll.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "console/screen_model.h"

using namespace brax;
using fuzzsupport::expect;

namespace {

struct Model {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t column = 1;
  std::int32_t row = 1;
  std::vector<unsigned char> cells;
  std::vector<unsigned char> presented;  // as a presenter last showed it
  std::int32_t scrolls = 0;
  std::vector<std::string> scrolledAway;

  unsigned char* rowOf(std::vector<unsigned char>& grid, std::int32_t r) {
    return grid.data() + static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(width);
  }

  void scroll(std::vector<unsigned char>& grid) {
    grid.erase(grid.begin(), grid.begin() + width);
    grid.insert(grid.end(), static_cast<std::size_t>(width), ' ');
  }

  void put(unsigned char byte) {
    switch (byte) {
      case 0x07:
        break;
      case 0x08:
        if (column > 1) --column;
        break;
      case 0x0A:
        ++row;
        break;
      case 0x0D:
        column = 1;
        break;
      default:
        rowOf(cells, row)[column - 1] = byte;
        ++column;
    }
    if (column > width) {
      column = 1;
      ++row;
    }
    while (row > height) {
      scrolledAway.emplace_back(reinterpret_cast<const char*>(rowOf(cells, 1)), static_cast<std::size_t>(width));
      scroll(cells);
      scroll(presented);
      ++scrolls;
      --row;
    }
  }
};

std::vector<std::string> handedOver;

void recordTopRow(ScreenModel& screen) {
  handedOver.emplace_back(reinterpret_cast<const char*>(screenRow(screen, 1)), static_cast<std::size_t>(screen.width));
}

std::int32_t signedWord(fuzzsupport::Bytes& input) { return static_cast<std::int16_t>(input.word()); }

void compare(const ScreenModel& screen, Model& model) {
  expect(screen.column >= 1 && screen.column <= screen.width && screen.row >= 1 && screen.row <= screen.height,
         "the cursor left the window");
  expect(screen.column == model.column && screen.row == model.row, "the cursor differs from the byte rule");
  for (std::int32_t r = 1; r <= screen.height; ++r) {
    expect(std::memcmp(screenRow(screen, r), model.rowOf(model.cells, r), static_cast<std::size_t>(screen.width)) == 0,
           "the cells differ from the byte rule", "row " + std::to_string(r));
  }
  expect(screen.scrolledRows == model.scrolls, "the scroll count differs");
  expect(handedOver == model.scrolledAway, "beforeScroll saw other rows than scrolled away");
  handedOver.clear();
  model.scrolledAway.clear();
  expect(screen.changed.size() == static_cast<std::size_t>(screen.height), "not one span per row");
  for (std::int32_t r = 1; r <= screen.height; ++r) {
    RowSpan span = changedSpan(screen, r);
    bool unchanged = span.first > span.last;
    expect(unchanged || (span.first >= 1 && span.last <= screen.width), "a changed span leaves its row");
    for (std::int32_t c = 1; c <= screen.width; ++c) {
      if (screenCell(screen, c, r) == model.rowOf(model.presented, r)[c - 1]) continue;
      expect(!unchanged && c >= span.first && c <= span.last, "a changed cell lies outside its row's span",
             "row " + std::to_string(r) + ", column " + std::to_string(c));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::Bytes input(data, size);
  ScreenModel screen;
  screen.beforeScroll = recordTopRow;
  std::int32_t width = 1 + input.word() % 1024;
  std::int32_t height = 1 + input.byte() % 64;
  std::int32_t column = signedWord(input);
  std::int32_t row = signedWord(input);
  handedOver.clear();
  initScreen(screen, width, height, column, row);

  Model model;
  model.width = width;
  model.height = height;
  model.cells.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), ' ');
  model.presented = model.cells;
  if (column >= 1 && column <= width && row >= 1 && row <= height) {
    model.column = column;
    model.row = row;
  }
  compare(screen, model);

  while (!input.empty()) {
    std::uint8_t op = input.byte();
    if (op < 0xE0) {
      // Runs of bytes, as the console's buffer hands them over.
      std::vector<unsigned char> bytes;
      for (int i = 0; i <= op && !input.empty(); ++i) bytes.push_back(input.byte());
      writeScreenBytes(screen, bytes.data(), static_cast<std::int32_t>(bytes.size()));
      for (unsigned char byte : bytes) model.put(byte);
    } else if (op < 0xF0) {
      std::int32_t c = signedWord(input);
      std::int32_t r = signedWord(input);
      bool inside = c >= 1 && c <= width && r >= 1 && r <= height;
      expect(moveScreenCursor(screen, c, r) == inside, "moveScreenCursor answered wrongly");
      if (inside) {
        model.column = c;
        model.row = r;
      }
    } else {
      // A presenter showed everything.
      clearScreenChanges(screen);
      model.presented = model.cells;
      model.scrolls = 0;
    }
    compare(screen, model);
  }
  for (std::int32_t r = 1; r <= height; ++r) {
    std::int32_t length = width;
    while (length > 0 && model.rowOf(model.cells, r)[length - 1] == ' ') --length;
    expect(screenRowLength(screen, r) == length, "screenRowLength is wrong");
  }
  return 0;
}
