// Helpers for tests that run real programs: scratch folders, commands with
// their output and status, and a private tmux server whose pane is a real
// terminal whose screen and cursor can be read back.
#pragma once

#include <string>
#include <vector>

namespace e2e {

// A fresh folder under $TMPDIR (or /tmp), removed with its contents when
// the object goes.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct CommandResult {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;  // standard output (a pipe)
  std::string err;  // standard error (a pipe)
};

// Runs `command` with /bin/sh -c in `workDir` (empty: the current folder),
// standard input /dev/null, standard output and error captured.
CommandResult runCommand(const std::string& command, const std::string& workDir = "");

// The text in single quotes for /bin/sh.
std::string shellQuote(const std::string& text);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

// The folder of the test tools and the brax executable.
std::string toolPath(const std::string& name);
std::string braxPath();

struct PaneScreen {
  std::vector<std::string> rows;  // every row, trailing spaces removed
  int cursorColumn = 0;           // counted from 1
  int cursorRow = 0;
};

// A tmux server of its own (socket in the scratch folder), with one window
// of the given size; killed, and only it, when the object goes.
class TmuxTerminal {
 public:
  TmuxTerminal(const ScratchDir& scratch, int width, int height);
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
