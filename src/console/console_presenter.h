// How the console's screen model reaches a real device. console.cpp picks
// one presenter at start-up and tells it when to show what changed; the
// model holds the truth, so showing can be batched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os/os_file.h"
#include "console/screen_model.h"

namespace brax {

struct ConsolePresenter {
  // Takes over the sized model (its beforeScroll hook among it) and the
  // handle to write to.
  void (*start)(ScreenModel& screen, os::Handle handle);
  // A repaint is due: at most about 30 a second.
  void (*showDue)(ScreenModel& screen);
  // Everything written so far, shown now: the end of the run, a fatal
  // report.
  void (*showAll)(ScreenModel& screen);
};

// A terminal that understands ANSI cursor movement (terminal_presenter.cpp).
extern const ConsolePresenter kTerminalPresenter;
// No terminal: the rows as plain lines on standard output
// (transcript_presenter.cpp).
extern const ConsolePresenter kTranscriptPresenter;

// What a cell shows on a terminal or in a transcript: a control byte (below
// 0x20, or 0x7F) as '?', since the byte itself would move a terminal's
// cursor or start a control sequence, in a terminal or in the mail that
// carries a transcript. Bytes 0x80 and above pass unchanged.
inline unsigned char shownByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F ? '?' : byte; }

// Bytes on their way to a console handle, sent in large writes. Console
// writes never fail: errors are ignored.
struct OutputBatch {
  os::Handle handle = os::kNoHandle;
  std::size_t count = 0;
  unsigned char bytes[16384];
};
void emitBytes(OutputBatch& batch, const unsigned char* bytes, std::size_t count);
void emitByte(OutputBatch& batch, unsigned char byte);
void sendBatch(OutputBatch& batch);

}  // namespace brax
