// What a sysop sees of a whole run in a real terminal (a tmux pane), also
// with standard output redirected inside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brax_folder.h"
#include "console_run_case.h"
#include "support/scratch_folder.h"
#include "tmux_terminal.h"

namespace {

using consolerun::kScreen;
using consolerun::prepareRun;

// The pane's rows just above the cursor's row, which the run leaves empty.
std::vector<std::string> rowsAboveCursor(const e2e::PaneScreen& pane) {
  EXPECT_EQ(pane.cursorColumn, 1);
  int last = pane.cursorRow - 1;
  int first = last - static_cast<int>(kScreen.size());
  if (first < 0) return {};
  return std::vector<std::string>(pane.rows.begin() + first, pane.rows.begin() + last);
}

const std::string kToBottom = "printf '" + std::string(24, '\n') + "'; ";

TEST(ConsoleRun, TerminalShowsEachMessageOnceInItsFinalState) {
  BraxFolder folder;
  prepareRun(folder);
  e2e::TmuxTerminal terminal(folder, 80, 25);
  ASSERT_EQ(terminal.run(kToBottom + "./brax"), 0);
  e2e::PaneScreen pane = terminal.screen();
  EXPECT_EQ(pane.cursorRow, 25);
  EXPECT_EQ(rowsAboveCursor(pane), kScreen);
}

TEST(ConsoleRun, RedirectedStandardOutputStaysEmpty) {
  BraxFolder folder;
  prepareRun(folder);
  e2e::TmuxTerminal terminal(folder, 80, 25);
  ASSERT_EQ(terminal.run(kToBottom + "./brax > stdout.txt"), 0);
  EXPECT_EQ(rowsAboveCursor(terminal.screen()), kScreen);
  EXPECT_EQ(testsupport::readWholeFile(folder.file("stdout.txt")), "");
}

}  // namespace
