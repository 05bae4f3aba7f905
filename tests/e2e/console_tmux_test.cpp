// The console presenters against a real terminal (a tmux pane), driven
// through console_probe: what the terminal finally shows must be what the
// screen model holds.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "console_probe_command.h"
#include "support/scratch_folder.h"
#include "tmux_terminal.h"

namespace {

using e2e::PaneScreen;
using e2e::probeCommand;
using e2e::TmuxTerminal;
using testsupport::ScratchFolder;

constexpr int kWidth = 80;
constexpr int kHeight = 25;

struct ModelScreen {
  std::vector<std::string> rows;
  int cursorColumn = 0;
  int cursorRow = 0;
};

ModelScreen readDump(const std::string& path) {
  ModelScreen model;
  std::istringstream in(testsupport::readWholeFile(path));
  std::string word;
  in >> word >> model.cursorColumn >> model.cursorRow;
  std::getline(in, word);
  for (std::string row; std::getline(in, row);) model.rows.push_back(row);
  return model;
}

// Control bytes held as cells are shown as '?'.
std::string shownOnTerminal(const std::string& cells) {
  std::string shown = cells;
  for (char& c : shown) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return shown;
}

// Pane row r shows model row r + shift.
void expectPaneShowsModel(const PaneScreen& pane, const ModelScreen& model, int shift) {
  ASSERT_EQ(model.rows.size(), static_cast<std::size_t>(kHeight));
  ASSERT_EQ(pane.rows.size(), static_cast<std::size_t>(kHeight));
  for (int row = 1; row <= kHeight; ++row) {
    int modelRow = row + shift;
    std::string expected = modelRow <= kHeight ? shownOnTerminal(model.rows[modelRow - 1]) : "";
    EXPECT_EQ(pane.rows[row - 1], expected) << "row " << row;
  }
  EXPECT_EQ(pane.cursorColumn, model.cursorColumn);
  EXPECT_EQ(pane.cursorRow + shift, model.cursorRow);
}

// The shell leaves the cursor on a fresh line at the bottom.
const std::string kToBottom = "printf '" + std::string(kHeight - 1, '\n') + "'; ";

const std::string kName200 = "PNT" + std::string(193, 'N') + ".123";

struct TerminalCase {
  const char* label;
  std::vector<std::string> script;
};

const TerminalCase kTerminalCases[] = {
    {"progress line rewritten 1000 times in place",
     {"w:  > Start\\r\\n", "w:  * Datei #1 C:\\\\FIDO\\\\PNT24.123 zu {n} bearbeitet.\\r\\n", "rep:100",
      "rep:10", "m:1,r-1", "w:  * Datei #1 C:\\\\FIDO\\\\PNT24.123 zu {n} bearbeitet.\\r\\n", "end",
      "sleep:2", "end", "w:  > Programm beendet.\\r\\n"}},
    {"configuration dots turned into stars",
     {"w:  > lese Konfiguration [...........]", "m:c-12,r", "rep:11", "w:*", "sleep:10", "end", "w:\\r\\n",
      "w:  > fertig\\r\\n"}},
    {"200-byte name wraps and its progress line is rewritten",
     {"w:  * Datei #1 " + kName200 + " zu {n} bearbeitet.\\r\\n", "rep:5", "m:1,r-1",
      "w:  * Datei #1 " + kName200 + " zu {n} bearbeitet.\\r\\n", "sleep:40", "end", "w:  > danach\\r\\n"}},
    {"control bytes held as cells",
     {"w:a\\tb\\x1a\\x01\\x1b[2J\\x7f|end\\r\\n", "w:\\x1b[H\\x1b[1;1H\\b|", "sleep:40", "w:x\\x1b\\r\\n",
      "w:  > danach"}},
    {"lines as wide as the window and longer, at the bottom, and scrolling",
     {"w:" + std::string(80, '=') + "\\r\\n", "w:" + std::string(170, '-') + "\\r\\n", "rep:40",
      "w:Zeile {n}\\r\\n", "end", "w:" + std::string(80, '#'), "sleep:40",
      "w:" + std::string(80, '+') + "\\r\\n", "w:ende"}},
};

// Every case on a terminal that turns LF into CR LF, and on one that does
// not (stty -onlcr): the presenter must not rely on either.
TEST(ConsoleTerminal, ScreenMatchesTheModel) {
  for (const char* setting : {"", "stty -onlcr; "}) {
    for (const TerminalCase& c : kTerminalCases) {
      SCOPED_TRACE(std::string(c.label) + " " + setting);
      ScratchFolder scratch("console");
      TmuxTerminal terminal(scratch, kWidth, kHeight);
      ASSERT_EQ(terminal.run(setting + kToBottom + probeCommand(c.script, scratch.file("model"))), 0);
      expectPaneShowsModel(terminal.screen(), readDump(scratch.file("model")), 0);
    }
  }
}

TEST(ConsoleTerminal, ProgressLineShownOnceInItsLastState) {
  ScratchFolder scratch("console");
  TmuxTerminal terminal(scratch, kWidth, kHeight);
  ASSERT_EQ(terminal.run(kToBottom + probeCommand(kTerminalCases[0].script, "")), 0);
  PaneScreen pane = terminal.screen();
  EXPECT_EQ(pane.rows[kHeight - 4], "  > Start");
  EXPECT_EQ(pane.rows[kHeight - 3], "  * Datei #1 C:\\FIDO\\PNT24.123 zu 1001 bearbeitet.");
  EXPECT_EQ(pane.rows[kHeight - 2], "  > Programm beendet.");
  EXPECT_EQ(pane.cursorRow, kHeight);
  EXPECT_EQ(pane.cursorColumn, 1);
}

// Rows that scroll out of the window are final on the terminal before they
// go, even when many lines come faster than the repaints.
TEST(ConsoleTerminal, ScrolledRowsAreFinal) {
  ScratchFolder scratch("console");
  TmuxTerminal terminal(scratch, kWidth, kHeight);
  ASSERT_EQ(terminal.run(kToBottom + probeCommand({"rep:60", "w:Zeile {n}\\r\\n", "end"}, "")), 0);
  std::vector<std::string> rows = terminal.rowsWithHistory();
  std::vector<std::string> written;
  for (const std::string& row : rows) {
    if (row.rfind("Zeile ", 0) == 0) written.push_back(row);
  }
  ASSERT_EQ(written.size(), 60u);
  for (int n = 1; n <= 60; ++n) EXPECT_EQ(written[n - 1], "Zeile " + std::to_string(n));
}

// Bytes 0x80 and above pass unchanged, so a UTF-8 terminal may give them
// fewer cells than the model (tmux shows a valid sequence as one cell and
// drops invalid bytes). That may shift the rest of their row, never the
// rows after it, and a later repaint of the row lands at the model's column.
TEST(ConsoleTerminal, HighBytesShiftNothingBeyondTheirRow) {
  ScratchFolder scratch("console");
  TmuxTerminal terminal(scratch, kWidth, kHeight);
  std::vector<std::string> script = {"w:  * Datei \\xe4\\xf6\\xfc\\x9b2J\\xc3\\xa4.NDL zu {n}\\r\\n",
                                     "rep:30",
                                     "m:1,r-1",
                                     "w:  * Datei \\xe4\\xf6\\xfc\\x9b2J\\xc3\\xa4.NDL zu {n}\\r\\n",
                                     "sleep:3",
                                     "end",
                                     "sleep:40",
                                     "w:\\xe4\\xe4\\xe4Y",
                                     "sleep:40",
                                     "w:Z\\r\\n",
                                     "w:  > danach"};
  ASSERT_EQ(terminal.run(kToBottom + probeCommand(script, scratch.file("model"))), 0);
  PaneScreen pane = terminal.screen();
  EXPECT_EQ(pane.rows[kHeight - 3], "  * Datei 2J\xc3\xa4.NDL zu 31");
  EXPECT_EQ(pane.rows[kHeight - 2], "Y   Z");
  EXPECT_EQ(pane.rows[kHeight - 1], "  > danach");
  ModelScreen model = readDump(scratch.file("model"));
  EXPECT_EQ(pane.cursorColumn, model.cursorColumn);
  EXPECT_EQ(pane.cursorRow, model.cursorRow);
}

// Rows are addressed relative to the terminal's cursor, so a program started
// on the top row of a cleared screen still rewrites the right rows.
TEST(ConsoleTerminal, StartAwayFromTheBottomKeepsTextRight) {
  ScratchFolder scratch("console");
  TmuxTerminal terminal(scratch, kWidth, kHeight);
  std::vector<std::string> script = {"w:  > Start\\r\\n",
                                     "w:  > lese Konfiguration [...........]",
                                     "m:c-12,r",
                                     "rep:11",
                                     "w:*",
                                     "sleep:5",
                                     "end",
                                     "w:\\r\\n",
                                     "w:  * {n}%\\r\\n",
                                     "rep:200",
                                     "m:1,r-1",
                                     "w:  * {n}%\\r\\n",
                                     "end",
                                     "w:  > Ende\\r\\n"};
  ASSERT_EQ(terminal.run(probeCommand(script, scratch.file("model"))), 0);
  PaneScreen pane = terminal.screen();
  EXPECT_EQ(pane.rows[0], "  > Start");
  EXPECT_EQ(pane.rows[1], "  > lese Konfiguration [***********]");
  EXPECT_EQ(pane.rows[2], "  * 201%");
  EXPECT_EQ(pane.rows[3], "  > Ende");
  EXPECT_EQ(pane.cursorRow, 5);
  expectPaneShowsModel(pane, readDump(scratch.file("model")), kHeight - 5);
}

// Standard output redirected while there is a terminal: the console is the
// controlling terminal and the file receives nothing from it.
TEST(ConsoleTerminal, RedirectedStandardOutputLeavesTheConsoleOnTheTerminal) {
  ScratchFolder scratch("console");
  TmuxTerminal terminal(scratch, kWidth, kHeight);
  std::vector<std::string> script = {"w:  > Start\\r\\n", "w:  * 1%\\r\\n", "m:1,r-1", "w:  * 100%\\r\\n"};
  ASSERT_EQ(terminal.run(kToBottom + probeCommand(script, scratch.file("model")) + " > out.txt"), 0);
  EXPECT_EQ(testsupport::readWholeFile(scratch.file("out.txt")), "");
  PaneScreen pane = terminal.screen();
  EXPECT_EQ(pane.rows[kHeight - 3], "  > Start");
  EXPECT_EQ(pane.rows[kHeight - 2], "  * 100%");
  expectPaneShowsModel(pane, readDump(scratch.file("model")), 0);
}

// A terminal that reports a size no console has (here 65535 x 65535, which
// as cells would take 4 GiB) gets a window cut down to 1024 columns and
// 32767 rows; the address space is limited so that more would fail.
TEST(ConsoleTerminal, AnImpossibleSizeIsCutDown) {
  ScratchFolder scratch("console");
  TmuxTerminal terminal(scratch, kWidth, kHeight);
#if defined(__SANITIZE_ADDRESS__)
  const std::string limit;  // the sanitizer reserves more address space than any limit allows
#else
  const std::string limit = "ulimit -v 1000000; ";
#endif
  std::string command = "stty rows 65535 cols 65535; (" + limit +
                        probeCommand({"w:" + std::string(1100, 'x') + "\\r\\n"}, scratch.file("model")) +
                        "); status=$?; stty rows 25 cols 80; (exit $status)";
  ASSERT_EQ(terminal.run(command), 0);
  ModelScreen model = readDump(scratch.file("model"));
  ASSERT_EQ(model.rows.size(), 32767u);
  EXPECT_EQ(model.rows[32767 - 3], std::string(1024, 'x'));  // the line wraps after 1024 columns
  EXPECT_EQ(model.rows[32767 - 2], std::string(76, 'x'));
  EXPECT_EQ(model.cursorRow, 32767);
}

}  // namespace
