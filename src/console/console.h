// The console: everything written to consoleOut lands in the cells of a
// screen the program keeps itself, at a cursor it keeps itself, so the
// progress line can be rewritten in place and the configuration dots turned
// into stars, also when standard output is redirected.
#pragma once

#include <cstdint>

#include "console/screen_model.h"
#include "files/text_file.h"

namespace brax {

// The console as a text file; bound by initConsole.
extern TextFile consoleOut;

enum class ConsoleSearch : std::uint8_t {
  found,
  noConsoleHandle,     // neither a console nor anything to stand in for it
  noScreenBufferInfo,  // a console whose size and cursor cannot be had
};

// Finds the console and binds consoleOut to it, the one place it is bound.
// Anything but `found` leaves consoleOut unbound: start-up then ends.
ConsoleSearch initConsole();

// The cursor within the window, counted from 1.
int cursorColumn();
int cursorRow();

// Moves the cursor; a position outside the window is ignored.
void moveCursor(int column, int row);

// How often the window has scrolled up so far: a write that scrolls
// changes more than the cells it writes.
std::uint64_t consoleScrolls();

// Brings the real console up to date with what was written. Called at the
// end of the run and before a fatal report.
void presentConsole();

// --- below the interface --------------------------------------------------

// The window for the size a terminal or a screen buffer reports: 80x25
// where it tells nothing (0 or less), and never more than a console can
// show (1024 columns, 32767 rows), however large the report.
struct ConsoleWindow {
  std::int32_t width;
  std::int32_t height;
};
ConsoleWindow consoleWindowFor(std::int32_t width, std::int32_t height);

// The output and flush step of consoleOut: hands buffer[0, position) to
// consoleWriteBytes and empties the buffer. Never sets an I/O code.
void writeConsoleBuffer(TextFile& file);

// The console write: each byte goes through the byte rule into the screen
// model, then the presenter is shown what changed when a repaint is due.
// Does nothing before the model is sized.
void consoleWriteBytes(const unsigned char* bytes, std::int32_t count);

// The screen model of this process (sized by initConsole).
ScreenModel& consoleScreen();

}  // namespace brax
