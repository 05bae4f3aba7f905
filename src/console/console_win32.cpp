// The console on Windows: the screen buffer of standard output, else the
// one behind "CONOUT$" (so a redirected standard output receives nothing
// from the console). The window is the whole screen buffer. The presenter
// writes each changed span of a row with one WriteConsoleOutputA call (the
// same cells as one call per cell, far fewer calls), scrolls with
// ScrollConsoleScreenBufferA (repainting the window when that fails), and
// sets the cursor once per repaint.
#include <windows.h>

#include "console/console_platform.h"
#include "platform/later_windows_calls_win32.h"

namespace brax::os {
namespace {

constexpr std::int32_t kCellsPerCall = 512;

struct ScreenBufferState {
  HANDLE handle = INVALID_HANDLE_VALUE;
  CHAR_INFO cells[kCellsPerCall];
} screenBuffer;

SHORT consoleCoordinate(std::int32_t position) { return static_cast<SHORT>(position - 1); }

// Rows n+1 to the bottom move up to row 1 in one call, and the rows below
// them are filled with spaces. Windows does the same for the whole window
// moved up with the window as clip, but Wine rejects a clip equal to the
// scrolled rectangle.
bool scrollRows(const ScreenModel& screen, std::int32_t rows) {
  if (rows >= screen.height) return false;
  SMALL_RECT below{0, consoleCoordinate(rows + 1), consoleCoordinate(screen.width), consoleCoordinate(screen.height)};
  CHAR_INFO fill{};
  fill.Char.AsciiChar = ' ';
  fill.Attributes = screen.attribute;
  return ScrollConsoleScreenBufferA(screenBuffer.handle, &below, nullptr, COORD{0, 0}, &fill) != FALSE;
}

void writeSpan(const ScreenModel& screen, std::int32_t row, std::int32_t first, std::int32_t last) {
  const unsigned char* bytes = screenRow(screen, row);
  while (first <= last) {
    std::int32_t count = last - first + 1 < kCellsPerCall ? last - first + 1 : kCellsPerCall;
    for (std::int32_t i = 0; i < count; ++i) {
      screenBuffer.cells[i].Char.AsciiChar = static_cast<CHAR>(bytes[first - 1 + i]);
      screenBuffer.cells[i].Attributes = screen.attribute;
    }
    SMALL_RECT target{consoleCoordinate(first), consoleCoordinate(row), consoleCoordinate(first + count - 1),
                      consoleCoordinate(row)};
    WriteConsoleOutputA(screenBuffer.handle, screenBuffer.cells, COORD{static_cast<SHORT>(count), 1},
                        COORD{0, 0}, &target);
    first += count;
  }
}

// The results of the cell writes are not examined: a failing call leaves
// the screen as it was, and the model goes on. A scroll that fails would
// leave every row one off, so the whole window is then written anew from
// the model.
void show(ScreenModel& screen) {
  bool scrolled = screen.scrolledRows == 0 || scrollRows(screen, screen.scrolledRows);
  for (std::int32_t row = 1; row <= screen.height; ++row) {
    RowSpan span = scrolled ? changedSpan(screen, row) : RowSpan{1, screen.width};
    if (span.first <= span.last) writeSpan(screen, row, span.first, span.last);
  }
  clearScreenChanges(screen);
  SetConsoleCursorPosition(screenBuffer.handle,
                           COORD{consoleCoordinate(screen.column), consoleCoordinate(screen.row)});
}

void start(ScreenModel&, Handle handle) { screenBuffer.handle = reinterpret_cast<HANDLE>(handle); }

const ConsolePresenter kScreenBufferPresenter = {start, show, show};

}  // namespace

ConsoleDevice findConsoleDevice() {
  ConsoleDevice device;
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output, &info)) {
    output = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE) return device;
    if (!GetConsoleScreenBufferInfo(output, &info)) {
      device.kind = ConsoleKind::noBufferInfo;
      return device;
    }
  }
  device.kind = ConsoleKind::screenBuffer;
  device.handle = reinterpret_cast<Handle>(output);
  device.column = info.dwCursorPosition.X + 1;
  device.row = info.dwCursorPosition.Y + 1;
  device.attribute = static_cast<std::uint8_t>(info.wAttributes & 0xFF);
  CONSOLE_SCREEN_BUFFER_INFO size;
  if (GetConsoleScreenBufferInfo(output, &size)) {
    device.width = size.dwSize.X;
    device.height = size.dwSize.Y;
  }
  device.presenter = &kScreenBufferPresenter;
  return device;
}

// Millisecond ticks serve a throttle of about 30 repaints a second.
std::int64_t monotonicNanoseconds() { return static_cast<std::int64_t>(tickCount64()) * 1'000'000; }

}  // namespace brax::os
