/*
 * Console bytes and cursor moves change one shared screen model first; the platform's presenter
 * then decides whether a repaint is due.
 */
#include "runtime/console.h"

TextFile consoleOut;

namespace {
ScreenModel screen;
}

ScreenModel& consoleScreen() { return screen; }

void consoleWriteBytes(const unsigned char* bytes, std::int32_t count) {
  // Width 0 marks a model not yet sized.
  if (screen.width == 0 || count <= 0) return;
  writeScreenBytes(screen, bytes, count);
  presentConsoleIfDue();
}

void writeConsoleBuffer(TextFile& file) {
  consoleWriteBytes(file.buffer, file.position);
  // Without this reset the next flush would show the same bytes again.
  file.position = 0;
}

int cursorColumn() { return screen.column; }
int cursorRow() { return screen.row; }

void moveCursor(int column, int row) {
  if (screen.width == 0) return;
  if (moveScreenCursor(screen, column, row)) presentConsoleIfDue();
}
