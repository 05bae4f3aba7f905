// The console on POSIX. It is the terminal of standard output, else the
// controlling terminal (/dev/tty), else - no terminal at all, as under cron
// or in a pipeline - a plain transcript on standard output.
//
// Terminal presenter: the screen model is the size of the terminal and its
// cursor starts at column 1 of the bottom row, where a shell leaves a fresh
// line. Repaints address rows only relative to the terminal's cursor, so the
// text stays right wherever that cursor really starts. The terminal is
// repainted at most about 30 times a second, before every scroll and at
// presentConsole: the progress line is rewritten after every input line and
// must not cost one repaint each.
//
// Transcript presenter: 1024 columns, so nothing wraps; a row is written
// when it scrolls off the top, the rest at presentConsole. A reader of a
// cron mail sees what a person at the console would have seen.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/console.h"
#include "runtime/startup.h"

namespace {

enum class Presenter : std::uint8_t { none, terminal, transcript };

constexpr std::int32_t kDefaultWidth = 80;
constexpr std::int32_t kDefaultHeight = 25;
constexpr std::int32_t kTranscriptWidth = 1024;
constexpr std::int32_t kTranscriptHeight = 25;
constexpr std::int64_t kRepaintIntervalNs = 33'000'000;  // about 30 a second
constexpr std::int32_t kUnknownColumn = 0;

Presenter presenter = Presenter::none;
int outputFd = -1;

// Output waits here and goes out in large writes.
unsigned char pending[16384];
std::size_t pendingCount = 0;
std::int64_t lastShownNs = 0;
bool shownOnce = false;

// Where the terminal's cursor stands, in the model's rows as of the last
// repaint. The column is unknown after a line feed (the tty may add a CR),
// after writing the last column (the terminal holds its wrap pending) and
// after bytes 0x80 and above (a UTF-8 terminal may give several of them one
// cell, or none); a CR then puts it right again.
std::int32_t terminalRow = 0;
std::int32_t terminalColumn = kUnknownColumn;

// Transcript: the top rows already written by presentConsole.
std::int32_t transcriptRowsWritten = 0;

std::int64_t monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// One write(2) loop; errors are ignored, as console writes never fail. A
// pipe without a reader gives EPIPE, not a kill: start-up ignores SIGPIPE.
void writeOut(const unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t written = write(outputFd, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      break;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

void flushPending() {
  if (pendingCount == 0) return;
  writeOut(pending, pendingCount);
  pendingCount = 0;
}

void emit(const unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    if (pendingCount == sizeof pending) flushPending();
    std::size_t part = sizeof pending - pendingCount;
    if (part > count) part = count;
    std::memcpy(pending + pendingCount, bytes, part);
    pendingCount += part;
    bytes += part;
    count -= part;
  }
}

void emitByte(unsigned char byte) { emit(&byte, 1); }

// ESC [ n letter
void emitCursorSequence(std::int32_t count, char letter) {
  char text[16];
  int length = 0;
  text[length++] = '\x1b';
  text[length++] = '[';
  char digits[12];
  int digitCount = 0;
  do {
    digits[digitCount++] = static_cast<char>('0' + count % 10);
    count /= 10;
  } while (count > 0);
  while (digitCount > 0) text[length++] = digits[--digitCount];
  text[length++] = letter;
  emit(reinterpret_cast<const unsigned char*>(text), static_cast<std::size_t>(length));
}

// --- terminal presenter ---------------------------------------------------

void moveTerminalToRow(std::int32_t row) {
  if (row < terminalRow) emitCursorSequence(terminalRow - row, 'A');
  if (row > terminalRow) emitCursorSequence(row - terminalRow, 'B');
  terminalRow = row;
}

void moveTerminalTo(std::int32_t column, std::int32_t row) {
  moveTerminalToRow(row);
  if (column == terminalColumn) return;
  if (terminalColumn == kUnknownColumn || column < terminalColumn) {
    emitByte('\r');
    terminalColumn = 1;
  }
  if (column > terminalColumn) emitCursorSequence(column - terminalColumn, 'C');
  terminalColumn = column;
}

// A cell that holds a control byte is shown as '?': the byte itself would
// move the terminal's cursor or start a control sequence.
unsigned char shownByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F ? '?' : byte; }

// Makes the terminal show what the model holds: first the scrolls, each a
// line feed on the bottom row, then the changed span of every row.
void repaintTerminal(ScreenModel& screen) {
  for (std::int32_t i = 0; i < screen.scrolledRows; ++i) {
    moveTerminalToRow(screen.height);
    emitByte('\n');
    terminalColumn = kUnknownColumn;
  }
  for (std::int32_t row = 1; row <= screen.height; ++row) {
    RowSpan span = screen.changed[static_cast<std::size_t>(row - 1)];
    if (span.first > span.last) continue;
    moveTerminalTo(span.first, row);
    const unsigned char* cells = screenRow(screen, row);
    unsigned char shown[256];
    std::size_t shownCount = 0;
    bool highBytes = false;
    for (std::int32_t column = span.first; column <= span.last; ++column) {
      unsigned char byte = shownByte(cells[column - 1]);
      highBytes = highBytes || byte >= 0x80;
      shown[shownCount++] = byte;
      if (shownCount == sizeof shown) {
        emit(shown, shownCount);
        shownCount = 0;
      }
    }
    emit(shown, shownCount);
    terminalColumn = span.last == screen.width || highBytes ? kUnknownColumn : span.last + 1;
  }
  clearScreenChanges(screen);
}

void showTerminal(ScreenModel& screen) {
  repaintTerminal(screen);
  moveTerminalTo(screen.column, screen.row);
  flushPending();
  lastShownNs = monotonicNs();
  shownOnce = true;
}

// The row about to scroll away gets its final state on the terminal first.
void terminalBeforeScroll(ScreenModel& screen) { repaintTerminal(screen); }

void startTerminal(int fd) {
  std::int32_t width = kDefaultWidth;
  std::int32_t height = kDefaultHeight;
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    width = size.ws_col;
    height = size.ws_row;
  }
  ScreenModel& screen = consoleScreen();
  initScreen(screen, width, height, 1, height);
  screen.beforeScroll = terminalBeforeScroll;
  terminalRow = height;
  terminalColumn = kUnknownColumn;
  presenter = Presenter::terminal;
  outputFd = fd;
}

// --- transcript presenter -------------------------------------------------

void emitTranscriptRow(const ScreenModel& screen, std::int32_t row) {
  emit(screenRow(screen, row), static_cast<std::size_t>(screenRowLength(screen, row)));
  emitByte('\n');
}

void transcriptBeforeScroll(ScreenModel& screen) {
  if (transcriptRowsWritten > 0) {
    --transcriptRowsWritten;
  } else {
    emitTranscriptRow(screen, 1);
  }
  clearScreenChanges(screen);
}

// Writes the rows down to the cursor's row (that one only when it holds
// text); a second call writes only what was added since.
void finishTranscript(ScreenModel& screen) {
  std::int32_t lastRow = screenRowLength(screen, screen.row) > 0 ? screen.row : screen.row - 1;
  for (std::int32_t row = transcriptRowsWritten + 1; row <= lastRow; ++row) emitTranscriptRow(screen, row);
  if (lastRow > transcriptRowsWritten) transcriptRowsWritten = lastRow;
  clearScreenChanges(screen);
  flushPending();
}

void startTranscript() {
  ScreenModel& screen = consoleScreen();
  initScreen(screen, kTranscriptWidth, kTranscriptHeight, 1, 1);
  screen.beforeScroll = transcriptBeforeScroll;
  transcriptRowsWritten = 0;
  presenter = Presenter::transcript;
  outputFd = STDOUT_FILENO;
}

// Standard output is usable when it is open for writing.
bool standardOutputWritable() {
  int flags = fcntl(STDOUT_FILENO, F_GETFL);
  if (flags < 0) return false;
  int access = flags & O_ACCMODE;
  return access == O_WRONLY || access == O_RDWR;
}

}  // namespace

void initConsole() {
  int fd = -1;
  if (isatty(STDOUT_FILENO) == 1) {
    fd = STDOUT_FILENO;
    startTerminal(fd);
  } else if ((fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC)) >= 0) {
    startTerminal(fd);
  } else if (standardOutputWritable()) {
    fd = STDOUT_FILENO;
    startTranscript();
  } else {
    writeText(errorOut, "No way to get the console handle");
    checkIo();
    endLine(errorOut);
    checkIo();
    haltRun(1);
  }
  bindOpenHandle(consoleOut, fd, FileMode::writing, writeConsoleBuffer, true);
}

void presentConsoleIfDue() {
  if (presenter == Presenter::none) return;
  std::int64_t now = monotonicNs();
  if (shownOnce && now - lastShownNs < kRepaintIntervalNs) return;
  if (presenter == Presenter::terminal) {
    showTerminal(consoleScreen());
  } else {
    flushPending();  // complete rows only
  }
  lastShownNs = now;
  shownOnce = true;
}

void presentConsole() {
  if (presenter == Presenter::terminal) showTerminal(consoleScreen());
  if (presenter == Presenter::transcript) finishTranscript(consoleScreen());
}
