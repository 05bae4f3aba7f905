// The console's policy, the same on every platform: which presenter shows
// the screen model, how the model is sized, and how often it is shown. The
// progress line is rewritten after every input line; a list of 100,000
// lines must not cost 100,000 repaints, so the console is shown at most
// about 30 times a second, before every scroll and at presentConsole.
#include "console/console.h"

#include "console/console_platform.h"

namespace brax {

TextFile consoleOut;

namespace {

constexpr std::int32_t kDefaultWidth = 80;
constexpr std::int32_t kDefaultHeight = 25;
// Wide enough that no line of the program wraps in a transcript.
constexpr std::int32_t kTranscriptWidth = 1024;
constexpr std::int32_t kTranscriptHeight = 25;
constexpr std::int64_t kRepaintIntervalNs = 33'000'000;
// No console shows more: 32767 rows is the tallest Windows screen buffer,
// and no line of the program needs more columns than the transcript's. A
// larger size, as a broken terminal may report (65535 x 65535 would ask for
// 4 GiB of cells), is cut down to these.
constexpr std::int32_t kMaxWidth = kTranscriptWidth;
constexpr std::int32_t kMaxHeight = 32767;

std::int32_t bounded(std::int32_t value, std::int32_t unknown, std::int32_t largest) {
  if (value <= 0) return unknown;
  return value < largest ? value : largest;
}

struct ConsoleState {
  ScreenModel screen;
  const ConsolePresenter* presenter = nullptr;
  std::int64_t lastShownNs = 0;
  bool shownOnce = false;
} console;

void noteShown(std::int64_t now) {
  console.lastShownNs = now;
  console.shownOnce = true;
}

// The model is sized after the device: a terminal's window with the cursor
// where the platform says, else at column 1 of the bottom row, where a
// shell leaves a fresh line; a transcript starts at the top.
bool sizeScreen(const os::ConsoleDevice& device) {
  ConsoleWindow window = consoleWindowFor(device.width, device.height);
  std::int32_t width = window.width;
  std::int32_t height = window.height;
  std::int32_t column = 1;
  std::int32_t row = height;
  switch (device.kind) {
    case os::ConsoleKind::terminal:
      console.presenter = &kTerminalPresenter;
      break;
    case os::ConsoleKind::screenBuffer:
      console.presenter = device.presenter;
      break;
    case os::ConsoleKind::plainOutput:
      console.presenter = &kTranscriptPresenter;
      width = kTranscriptWidth;
      height = kTranscriptHeight;
      row = 1;
      break;
    case os::ConsoleKind::none:
    case os::ConsoleKind::noBufferInfo:
      break;
  }
  if (console.presenter == nullptr) return false;
  // A cursor beyond a window that was cut down stays on its edge.
  if (device.column > 0 && device.row > 0) {
    column = device.column < width ? device.column : width;
    row = device.row < height ? device.row : height;
  }
  initScreen(console.screen, width, height, column, row);
  console.screen.attribute = device.attribute;
  return true;
}

void showIfDue() {
  if (console.presenter == nullptr) return;
  std::int64_t now = os::monotonicNanoseconds();
  if (console.shownOnce && now - console.lastShownNs < kRepaintIntervalNs) return;
  console.presenter->showDue(console.screen);
  noteShown(now);
}

}  // namespace

ConsoleWindow consoleWindowFor(std::int32_t width, std::int32_t height) {
  return {bounded(width, kDefaultWidth, kMaxWidth), bounded(height, kDefaultHeight, kMaxHeight)};
}

ConsoleSearch initConsole() {
  os::ConsoleDevice device = os::findConsoleDevice();
  if (device.kind == os::ConsoleKind::noBufferInfo) return ConsoleSearch::noScreenBufferInfo;
  if (!sizeScreen(device)) return ConsoleSearch::noConsoleHandle;
  console.presenter->start(console.screen, device.handle);
  bindOpenHandle(consoleOut, device.handle, FileMode::writing, writeConsoleBuffer, true);
  return ConsoleSearch::found;
}

ScreenModel& consoleScreen() { return console.screen; }

void consoleWriteBytes(const unsigned char* bytes, std::int32_t count) {
  if (console.screen.width == 0 || count <= 0) return;
  writeScreenBytes(console.screen, bytes, count);
  showIfDue();
}

void writeConsoleBuffer(TextFile& file) {
  consoleWriteBytes(file.buffer, file.position);
  file.position = 0;
}

int cursorColumn() { return console.screen.column; }
std::uint64_t consoleScrolls() { return console.screen.scrollCount; }
int cursorRow() { return console.screen.row; }

void moveCursor(int column, int row) {
  if (console.screen.width == 0) return;
  if (moveScreenCursor(console.screen, column, row)) showIfDue();
}

void presentConsole() {
  if (console.presenter == nullptr) return;
  console.presenter->showAll(console.screen);
  noteShown(os::monotonicNanoseconds());
}

}  // namespace brax
