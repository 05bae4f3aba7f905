// The console on a terminal that understands ANSI cursor movement. Repaints
// address rows only relative to the terminal's cursor (CR, ESC[nA, ESC[nB,
// ESC[nC), so the text stays right wherever that cursor really started; a
// scroll at the bottom is a line feed.
#include "console/console_presenter.h"

namespace brax {
namespace {

constexpr std::int32_t kUnknownColumn = 0;

struct TerminalState {
  OutputBatch out;
  // Where the terminal's cursor stands, in the model's rows as of the last
  // repaint. The column is unknown after a line feed (the tty may add a
  // CR), after writing the last column (the terminal holds its wrap
  // pending) and after bytes 0x80 and above (a UTF-8 terminal may give
  // several of them one cell, or none); a CR then puts it right again.
  std::int32_t row = 0;
  std::int32_t column = kUnknownColumn;
} terminal;

// ESC [ n letter
void emitCursorSequence(std::int32_t count, char letter) {
  unsigned char text[16];
  int length = 0;
  text[length++] = '\x1b';
  text[length++] = '[';
  char digits[12];
  int digitCount = 0;
  do {
    digits[digitCount++] = static_cast<char>('0' + count % 10);
    count /= 10;
  } while (count > 0);
  while (digitCount > 0) text[length++] = static_cast<unsigned char>(digits[--digitCount]);
  text[length++] = static_cast<unsigned char>(letter);
  emitBytes(terminal.out, text, static_cast<std::size_t>(length));
}

void moveToRow(std::int32_t row) {
  if (row < terminal.row) emitCursorSequence(terminal.row - row, 'A');
  if (row > terminal.row) emitCursorSequence(row - terminal.row, 'B');
  terminal.row = row;
}

void moveTo(std::int32_t column, std::int32_t row) {
  moveToRow(row);
  if (column == terminal.column) return;
  if (terminal.column == kUnknownColumn || column < terminal.column) {
    emitByte(terminal.out, '\r');
    terminal.column = 1;
  }
  if (column > terminal.column) emitCursorSequence(column - terminal.column, 'C');
  terminal.column = column;
}

// Makes the terminal show what the model holds: first the scrolls, each a
// line feed on the bottom row, then the changed span of every row.
void repaint(ScreenModel& screen) {
  for (std::int32_t i = 0; i < screen.scrolledRows; ++i) {
    moveToRow(screen.height);
    emitByte(terminal.out, '\n');
    terminal.column = kUnknownColumn;
  }
  for (std::int32_t row = 1; row <= screen.height; ++row) {
    RowSpan span = changedSpan(screen, row);
    if (span.first > span.last) continue;
    moveTo(span.first, row);
    const unsigned char* cells = screenRow(screen, row);
    unsigned char shown[256];
    std::size_t shownCount = 0;
    bool highBytes = false;
    for (std::int32_t column = span.first; column <= span.last; ++column) {
      unsigned char byte = shownByte(cells[column - 1]);
      highBytes = highBytes || byte >= 0x80;
      shown[shownCount++] = byte;
      if (shownCount == sizeof shown) {
        emitBytes(terminal.out, shown, shownCount);
        shownCount = 0;
      }
    }
    emitBytes(terminal.out, shown, shownCount);
    terminal.column = span.last == screen.width || highBytes ? kUnknownColumn : span.last + 1;
  }
  clearScreenChanges(screen);
}

void show(ScreenModel& screen) {
  repaint(screen);
  moveTo(screen.column, screen.row);
  sendBatch(terminal.out);
}

// The row about to scroll away gets its final state on the terminal first.
void beforeScroll(ScreenModel& screen) { repaint(screen); }

void start(ScreenModel& screen, os::Handle handle) {
  screen.beforeScroll = beforeScroll;
  terminal.out.handle = handle;
  terminal.row = screen.row;
  terminal.column = kUnknownColumn;
}

}  // namespace

const ConsolePresenter kTerminalPresenter = {start, show, show};

}  // namespace brax
