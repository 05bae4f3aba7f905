/*
 * Runs shell commands in a tmux pane and reads back what they drew. The first run creates the
 * session and later runs respawn its pane, so one server on the private socket serves the whole
 * object. The script in the pane reports the end of the command through a status file, which run
 * polls before it compares successive screens until they match.
 */
#include "tmux_terminal.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "support/process_runner.h"

namespace e2e {

using testsupport::runShell;
using testsupport::shellQuote;

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string tmux(const std::string& socket, const std::string& arguments) {
  // A server of our own even when the tests run inside another tmux.
  return "env -u TMUX " + shellQuote(BRAX_TMUX) + " -f /dev/null -S " + shellQuote(socket) + " " + arguments;
}

// A final newline adds no row, but blank rows between others stay as empty strings.
std::vector<std::string> trimmedRows(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  for (std::string row; std::getline(in, row);) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

TmuxTerminal::TmuxTerminal(const testsupport::ScratchFolder& scratch, int width, int height)
    : socket_(scratch / "tmux.sock"),
      statusFile_(scratch / "tmux.status"),
      folder_(scratch.path()),
      width_(width),
      height_(height) {}

TmuxTerminal::~TmuxTerminal() {
  if (started_) runShell(tmux(socket_, "kill-server"));
}

int TmuxTerminal::run(const std::string& command, int timeoutSeconds) {
  // A status file left by the previous run would end the wait below at once, with the old exit
  // status.
  std::remove(statusFile_.c_str());
  // The pane stays open after the command, so its screen can be read.
  std::string script = "cd " + shellQuote(folder_) + " && { " + command + "\n}; echo $? > " +
                       shellQuote(statusFile_) + "; exec sleep 3600";
  std::string size = " -x " + std::to_string(width_) + " -y " + std::to_string(height_);
  // The previous script is still in its sleep, so -k kills it before the new one takes the pane.
  if (started_) {
    runShell(tmux(socket_, "respawn-pane -k -t brax " + shellQuote(script)));
  } else {
    runShell(tmux(socket_, "new-session -d -s brax" + size + " " + shellQuote(script)));
    // tmux's status line would otherwise take one row of the window from the pane.
    runShell(tmux(socket_, "set-option -t brax status off"));
    started_ = true;
  }
  for (int waited = 0; !std::filesystem::exists(statusFile_); waited += 20) {
    if (waited > timeoutSeconds * 1000) return -1;
    sleepMs(20);
  }
  // The pane's last bytes may still be on their way to tmux: wait until the
  // screen stops changing (ten seconds at most).
  PaneScreen last = screen();
  // Three equal comparisons in a row, 50 ms apart, count as settled; a changed row or a moved
  // cursor starts the count again.
  for (int still = 0, tries = 0; still < 3 && tries < 200; ++tries) {
    sleepMs(50);
    PaneScreen now = screen();
    still = now.rows == last.rows && now.cursorColumn == last.cursorColumn && now.cursorRow == last.cursorRow
                ? still + 1
                : 0;
    last = now;
  }
  return std::atoi(testsupport::readWholeFile(statusFile_).c_str());
}

std::vector<std::string> TmuxTerminal::rowsWithHistory() const {
  return trimmedRows(runShell(tmux(socket_, "capture-pane -p -S - -t brax")).out);
}

PaneScreen TmuxTerminal::screen() const {
  PaneScreen pane;
  pane.rows = trimmedRows(runShell(tmux(socket_, "capture-pane -p -t brax")).out);
  while (static_cast<int>(pane.rows.size()) < height_) pane.rows.emplace_back();
  std::istringstream cursor(
      runShell(tmux(socket_, "display-message -p -t brax '#{cursor_x} #{cursor_y}'")).out);
  cursor >> pane.cursorColumn >> pane.cursorRow;
  // tmux counts the cursor from 0, so its "0 0" becomes column 1, row 1.
  ++pane.cursorColumn;
  ++pane.cursorRow;
  return pane;
}

}  // namespace e2e
