// Eight runs at once on one BRAX.CFG, with shared lists and a shared log,
// round after round: each run ends with its events or with the report of a
// held file (5), no output is ever a mix of two runs or cut, and the log
// never holds a torn line.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>

#include "brax_folder.h"
#include "support/process_runner.h"
#include "support/scratch_folder.h"

namespace {

using testsupport::ProcessResult;
using testsupport::readWholeFile;
using testsupport::runShell;
using testsupport::writeWholeFile;

constexpr int kRuns = 8;
constexpr int kRounds = 8;

std::string list(int boss, int points) {
  std::string text =
      "Zone,2,Europe,Bonn,K,-Unpublished-,300,\r\nHost,9,2:24/" + std::to_string(boss) + ",B,B,-U-,300,\r\n";
  for (int point = 1; point <= points; ++point)
    text += "," + std::to_string(point) + ",P,Bonn,S,-U-,300,\r\n";
  return text + "\x1A";
}

int count(const std::string& text, const std::string& what) {
  int found = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++found;
  return found;
}

TEST(ConcurrentRuns, EightRunsAtOnceKeepTheListsAndTheLogWhole) {
  BraxFolder folder;
  writeWholeFile(
      folder / "BRAX.CFG",
      "NODELIST3D_1 IN1.LST\r\nNODELIST4D_1 OUT1.LST\r\nNODELIST3D_2 IN2.LST\r\nNODELIST4D_2 OUT2.LST\r\n"
      "ZONE_1 DETECT\r\nZONE_2 2\r\nLOGFILE BRAX.LOG\r\n");
  const std::string list1 = list(1, 6000);
  const std::string list2 = list(2, 9000);
  writeWholeFile(folder / "IN1.LST", list1);
  writeWholeFile(folder / "IN2.LST", list2);
  ASSERT_EQ(folder.run().status, 0);
  const std::string converted1 = readWholeFile(folder / "OUT1.LST");
  const std::string converted2 = readWholeFile(folder / "OUT2.LST");
  const std::regex entry("([>*?!] [0-9]{2} [A-Z][a-z]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} BRAX [^\r\n]*)?");

  int held = 0;
  int completed = 0;
  for (int round = 0; round < kRounds; ++round) {
    // New input times: every run of the round has lists to convert.
    runShell("touch -d '@" + std::to_string(1600000000 + round * 10) + "' IN1.LST IN2.LST", folder.path());
    const std::string logBefore = readWholeFile(folder / "BRAX.LOG");
    std::string command;
    for (int run = 1; run <= kRuns; ++run) {
      command += "(./brax > console" + std::to_string(run) + ".txt 2>&1; echo $? > status" +
                 std::to_string(run) + ".txt) & ";
    }
    runShell(command + "wait", folder.path());

    int ended = 0;
    for (int run = 1; run <= kRuns; ++run) {
      const std::string console = readWholeFile(folder / ("console" + std::to_string(run) + ".txt"));
      const int status = std::stoi(readWholeFile(folder / ("status" + std::to_string(run) + ".txt")));
      if (status == 5) {
        EXPECT_NE(console.find("Runtime error 5 at 0x"), std::string::npos) << console;
        ++held;
      } else {
        EXPECT_EQ(status, 0) << console;
        EXPECT_NE(console.find("  > Programm beendet."), std::string::npos) << console;
        ++completed;
        // A run that found BRAX.CFG or the log held by another says so (and
        // logs to the null device); the others log their end.
        if (console.find("  ! Protokolldatei BRAX.LOG kann nicht erzeugt werden.") == std::string::npos &&
            console.find("  ? Konfigurationsdatei BRAX.CFG nicht gefunden.") == std::string::npos) {
          ++ended;
        }
      }
    }
    // Whole lists only: the converted one, never a mix of two runs or a part.
    EXPECT_TRUE(readWholeFile(folder / "OUT1.LST") == converted1) << "round " << round;
    EXPECT_TRUE(readWholeFile(folder / "OUT2.LST") == converted2) << "round " << round;
    EXPECT_TRUE(readWholeFile(folder / "IN1.LST") == list1 && readWholeFile(folder / "IN2.LST") == list2);
    for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
      EXPECT_FALSE(file.path().string().ends_with(".brax-new")) << file.path();
    }
    // The log keeps what it had and gains whole entries: one End for each
    // run that had it.
    const std::string log = readWholeFile(folder / "BRAX.LOG");
    ASSERT_EQ(log.substr(0, logBefore.size()), logBefore) << "round " << round;
    const std::string added = log.substr(logBefore.size());
    std::istringstream lines(added);
    for (std::string line; std::getline(lines, line);) {
      ASSERT_FALSE(line.empty() || line.back() != '\r') << "a line without its CR LF: " << line;
      line.pop_back();
      EXPECT_TRUE(std::regex_match(line, entry)) << "a torn or mixed line: " << line;
    }
    EXPECT_EQ(count(added, "BRAX Ende, "), ended) << added;
  }
  std::cout << kRuns * kRounds << " runs: " << completed << " ended with events, " << held
            << " with the report of a held file (5)\n";
}

}  // namespace
