// The console presenters as a transcript, with no terminal at all, driven
// through console_probe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_probe_command.h"
#include "support/process_runner.h"

namespace {

using e2e::probeCommand;
using testsupport::runShell;

// No terminal at all: setsid drops the controlling terminal, standard output
// is a pipe.
std::string withoutTerminal(const std::vector<std::string>& script) {
  return "setsid -w " + probeCommand(script, "");
}

TEST(ConsoleTranscript, RowsAsTheyLeaveAndTheRestAtTheEnd) {
  std::vector<std::string> script = {"w:  > Start   \\r\\n",
                                     "w:  > lese Konfiguration [...........]",
                                     "m:c-12,r",
                                     "rep:11",
                                     "w:*",
                                     "end",
                                     "w:\\r\\n",
                                     "w:  * Datei #1 A zu {n}\\r\\n",
                                     "rep:1000",
                                     "m:1,r-1",
                                     "w:  * Datei #1 A zu {n}\\r\\n",
                                     "end",
                                     "rep:30",
                                     "w:Zeile {n}\\r\\n",
                                     "end",
                                     "w:" + std::string(300, 'L') + "\\r\\n",
                                     "w:\\r\\n",
                                     "w:  * Datei #2 B zu {n}\\r\\n",
                                     "rep:3",
                                     "m:1,r-1",
                                     "w:  * Datei #2 B zu {n}\\r\\n",
                                     "end",
                                     "w:  > Programm beendet.\\r\\n",
                                     "present",
                                     "present"};
  std::string expected = "  > Start\n  > lese Konfiguration [***********]\n  * Datei #1 A zu 1001\n";
  for (int n = 1002; n <= 1031; ++n) expected += "Zeile " + std::to_string(n) + "\n";
  expected += std::string(300, 'L') + "\n\n  * Datei #2 B zu 1035\n  > Programm beendet.\n";

  testsupport::ProcessResult result = runShell(withoutTerminal(script));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "");
}

// A control byte held as a cell reaches a cron mail as '?', as on a
// terminal: raw, ESC would start a control sequence in the reader's
// terminal. BEL, BS, CR and LF are no cells; bytes 0x80 and up pass.
TEST(ConsoleTranscript, ControlBytesInCellsShowAsQuestionMarks) {
  testsupport::ProcessResult result = runShell(withoutTerminal(
      {"w:A\\x1B[2JB\\x00C\\tD\\x1A\\x7F\\x01\\x1F E\\x07F\\x80\\xFF\\r\\n", "w:\\x1B\\x1B"}));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "A?[2JB?C?D???? EF\x80\xFF\n??\n");
}

TEST(ConsoleTranscript, CursorRowWrittenOnlyWhenItHoldsText) {
  testsupport::ProcessResult result =
      runShell(withoutTerminal({"w:eins\\r\\nzwei\\r\\n", "w:  > lese [..]", "m:c-3,r", "w:**"}));
  EXPECT_EQ(result.out, "eins\nzwei\n  > lese [**]\n");
  result = runShell(withoutTerminal({"w:eins\\r\\n"}));
  EXPECT_EQ(result.out, "eins\n");
}

// A reader that goes away early must not end the run: console writes never
// fail.
TEST(ConsoleTranscript, ReaderGoneDoesNotEndTheRun) {
  std::string command = "{ " +
                        withoutTerminal({"rep:50000", "w:Zeile {n} ........................\\r\\n", "end"}) +
                        "; echo \"status $?\" >&2; } | head -c 1";
  testsupport::ProcessResult result = runShell(command);
  EXPECT_EQ(result.out, "Z");
  EXPECT_EQ(result.err, "status 0\n");
}

TEST(ConsoleMissing, NoTerminalAndNoStandardOutputEndsWithStatus1) {
  testsupport::ProcessResult result = runShell(withoutTerminal({"w:never shown\\r\\n"}) + " >&-");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "No way to get the console handle\r\n");

  // With standard error closed too, not even that message can be written:
  // the failed write is what ends the run.
  result = runShell(withoutTerminal({"w:never shown\r\n"}) + " >&- 2>&-");
  EXPECT_EQ(result.status, 101);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

}  // namespace
