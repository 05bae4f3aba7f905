// A private tmux server whose pane is a real terminal whose screen and
// cursor can be read back.
#pragma once

#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace e2e {

struct PaneScreen {
  std::vector<std::string> rows;  // every row, trailing spaces removed
  int cursorColumn = 0;           // counted from 1
  int cursorRow = 0;
};

// A tmux server of its own (socket in the scratch folder), with one window
// of the given size; killed, and only it, when the object goes.
class TmuxTerminal {
 public:
  TmuxTerminal(const testsupport::ScratchFolder& scratch, int width, int height);
  ~TmuxTerminal();
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  // Runs a shell command in the pane, its terminal as standard input and
  // output, and waits until it ended and the screen has settled. Returns
  // its exit status, or -1 when it did not end within the timeout.
  int run(const std::string& command, int timeoutSeconds = 30);

  PaneScreen screen() const;
  // The rows that scrolled out of the pane, oldest first, then the screen.
  std::vector<std::string> rowsWithHistory() const;

 private:
  std::string socket_;
  std::string statusFile_;
  std::string folder_;
  int width_;
  int height_;
  bool started_ = false;
};

}  // namespace e2e
