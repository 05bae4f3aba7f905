// What a sysop sees of a whole run: in a real terminal (a tmux pane), with
// standard output redirected inside it, and as the transcript of a run
// without any terminal (cron).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"
#include "scratch_folder.h"

namespace {

const std::string kBorder = "+ - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - +";

// Slot 1 resolves a day number and is converted, slot 2 is missing.
void prepareRun(const BraxFolder& folder) {
  e2e::writeFile(folder.file("BRAX.CFG"),
                 "NODELIST3D_1 pnt24.999\r\nNODELIST4D_1 out.lst\r\nZONE_1 2\r\n"
                 "NODELIST3D_2 gone.lst\r\nNODELIST4D_2 out2.lst\r\n");
  std::string list = "Host,1,2:250/300,\r\n";
  for (int point = 1; point <= 400; ++point) {
    list.append(",").append(std::to_string(point)).append(",Point,Bonn,Sysop,-Unpublished-,300,\r\n");
  }
  e2e::writeFile(folder.file("pnt24.123"), list);
}

// The rows the run leaves, top to bottom, up to its last text.
const std::vector<std::string> kScreen = {
    "",
    kBorder,
    "| | BRAX:     Quorvatel v0.16-Win32 vom 30.09.2002        | |",
    "| | Wandelt FidoNet-Punktlisten vom 3D-Format (Fakenet) in das 4D-Format.   | |",
    kBorder,
    "| | Die Einstellungen stehen in BRAX.CFG im Verzeichnis des Programms.      | |",
    "| | Freie Software (FREEWARE), ohne jede Gewaehrleistung.                   | |",
    kBorder,
    "  > Multitasker: Windows 9x/NT/2k/XP",
    "  > lese Konfiguration [***........]",
    "  * Datei #1 PNT24.123 zu 100.0% bearbeitet.",
    "  ? Datei #2 GONE.LST nicht gefunden.",
    "  > Programm beendet.",
};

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
  EXPECT_EQ(e2e::readFile(folder.file("stdout.txt")), "");
}

TEST(ConsoleRun, WithoutTerminalTheTranscriptGoesToStandardOutput) {
  BraxFolder folder;
  prepareRun(folder);
  e2e::CommandResult result = folder.run();
  EXPECT_EQ(result.status, 0);
  std::string transcript;
  for (const std::string& row : kScreen) transcript += row + "\n";
  EXPECT_EQ(result.out, transcript);
  EXPECT_EQ(result.err, "");
}

}  // namespace
