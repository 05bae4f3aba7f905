// What a sysop sees of a whole run without any terminal (cron): the
// transcript on standard output.
#include <gtest/gtest.h>

#include <string>

#include "brax_folder.h"
#include "console_run_case.h"

namespace {

using consolerun::kScreen;
using consolerun::prepareRun;

TEST(ConsoleRun, WithoutTerminalTheTranscriptGoesToStandardOutput) {
  BraxFolder folder;
  prepareRun(folder);
  testsupport::ProcessResult result = folder.run();
  EXPECT_EQ(result.status, 0);
  std::string transcript;
  for (const std::string& row : kScreen) transcript += row + "\n";
  EXPECT_EQ(result.out, transcript);
  // Nobody watches the transcript's pipe: the run's one problem is on
  // standard error too.
  EXPECT_EQ(result.err, "  ? Datei #2 GONE.LST nicht gefunden.\n");
}

}  // namespace
