// The console without a terminal (cron, a pipeline): the model is wide
// enough that nothing wraps; a row is written as a plain line when it
// scrolls off the top, the rest when the run ends. A reader of a cron mail
// sees what a person at the console would have seen: the progress line
// once, in its last state, and control bytes in names as '?'.
#include "console/console_presenter.h"

namespace brax {
namespace {

struct TranscriptState {
  OutputBatch out;
  std::int32_t rowsWritten = 0;  // top rows already written by showAll
} transcript;

// Control bytes held as cells are shown as '?', as on a terminal.
void emitRow(const ScreenModel& screen, std::int32_t row) {
  const unsigned char* cells = screenRow(screen, row);
  std::int32_t length = screenRowLength(screen, row);
  for (std::int32_t column = 0; column < length; ++column) emitByte(transcript.out, shownByte(cells[column]));
  emitByte(transcript.out, '\n');
}

void beforeScroll(ScreenModel& screen) {
  if (transcript.rowsWritten > 0) {
    --transcript.rowsWritten;
  } else {
    emitRow(screen, 1);
  }
  clearScreenChanges(screen);
}

// Only complete rows are ever sent.
void showDue(ScreenModel&) { sendBatch(transcript.out); }

// Writes the rows down to the cursor's row (that one only when it holds
// text); a second call writes only what was added since.
void showAll(ScreenModel& screen) {
  std::int32_t lastRow = screenRowLength(screen, screen.row) > 0 ? screen.row : screen.row - 1;
  for (std::int32_t row = transcript.rowsWritten + 1; row <= lastRow; ++row) emitRow(screen, row);
  if (lastRow > transcript.rowsWritten) transcript.rowsWritten = lastRow;
  clearScreenChanges(screen);
  sendBatch(transcript.out);
}

void start(ScreenModel& screen, os::Handle handle) {
  screen.beforeScroll = beforeScroll;
  transcript.out.handle = handle;
  transcript.rowsWritten = 0;
}

}  // namespace

const ConsolePresenter kTranscriptPresenter = {start, showDue, showAll};

}  // namespace brax
