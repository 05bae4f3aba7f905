// brax.exe meets the sysop's mistakes as the Linux build does: a list
// without a known zone or with a zone setting that is no zone keeps its old
// output, lines of BRAX.CFG that set nothing are problem lines, and the
// help and version words answer without a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "process_runner.h"
#include "scratch_folder.h"
#include "wine_support.h"

using testsupport::ProcessResult;
using testsupport::readWholeFile;
using testsupport::ScratchFolder;
using testsupport::writeWholeFile;

namespace {

using winetest::kLinuxBrax;
using winetest::kWindowsBuild;
using winetest::logLines;
using winetest::runInConsole;

struct Slot {
  std::string zoneLine;  // the slot's ZONE_n line, if any
  std::string list;
  std::string converted;  // the 4D list; empty: the old list stays
};

const std::string kOld = "the old list\r\n";

// One run over the cases, each in its slot, and junk lines that set
// nothing; BRAX.CFG ends with slot 9 given an output only.
void layOut(const ScratchFolder& folder, const std::vector<Slot>& slots) {
  std::string config = "LOGFILE brax.log\r\n  ZONE_1 2\r\nNODELIST3D_10 x\r\nLOGFILE:other.log\r\n";
  for (std::size_t i = 0; i < slots.size(); ++i) {
    std::string n = std::to_string(i + 1);
    config += "NODELIST3D_" + n + " in" + n + ".txt\r\nNODELIST4D_" + n + " out" + n + ".txt\r\n" + slots[i].zoneLine;
    writeWholeFile(folder / ("IN" + n + ".TXT"), slots[i].list);
    winetest::putOldOutput(folder / ("OUT" + n + ".TXT"));
  }
  config += "NODELIST4D_9 out9.txt\r\n";
  writeWholeFile(folder / "BRAX.CFG", config);
}

TEST(WindowsSysop, ZonesAndSettingsThatSetNothingAreReportedAsOnLinux) {
  const std::vector<Slot> slots = {
      {"ZONE_1 DETECT\r\n", "Host,32061,2446/301,Uedem,x,\r\n,1,p,\r\n", ""},
      {"", "Host,1,NightCall,x,V34,UBOSS:237/10\r\n", ""},
      {"ZONE_3 DETECT\r\n", "Host,1,2:250/300,x,\r\n,1,p,\r\n", "Boss,2:250/300\r\n,1,p,\r\n\x1A"},
      {"", "Host,1,1:105/42,x,\r\nZone,2,x,\r\nHost,2,250/300,x,\r\n", "Boss,1:105/42\r\nBoss,2:250/300\r\n\x1A"},
      {"ZONE_5 Detcet\r\n", "Zone,2,x,\r\nHost,1,250/300,x,\r\n", ""},
      {"ZONE_6 2x\r\n", "Host,1,250/300,x,\r\n", ""},
      {"ZONE_7 32767\r\n", "Host,1,250/300,x,\r\n", "Boss,32767:250/300\r\n\x1A"},
  };
  ScratchFolder windows("wine-sysop");
  ScratchFolder linux("wine-sysop-linux");
  std::filesystem::copy_file(kWindowsBuild + "/brax.exe", windows / "brax.exe");
  std::filesystem::copy_file(kLinuxBrax, linux / "brax");
  layOut(windows, slots);
  layOut(linux, slots);

  ProcessResult run = runInConsole(windows.path(), "brax.exe");
  ASSERT_EQ(run.status, 0) << run.out;
  ProcessResult reference = testsupport::runProcess(linux / "brax", {}, linux.path());
  ASSERT_EQ(reference.status, 0) << reference.err;

  for (std::size_t i = 0; i < slots.size(); ++i) {
    std::string n = std::to_string(i + 1);
    const std::string& expected = slots[i].converted.empty() ? winetest::kOldOutput : slots[i].converted;
    EXPECT_EQ(readWholeFile(windows / ("OUT" + n + ".TXT")), expected) << "slot " << n;
  }
  const std::vector<std::string> log = logLines(readWholeFile(windows / "BRAX.LOG"));
  EXPECT_EQ(log, logLines(readWholeFile(linux / "brax.log")));
  const std::vector<std::string> problems = {
      "? BRAX BRAX.CFG Zeile 2 nicht verstanden:   ZONE_1 2",
      "? BRAX BRAX.CFG Zeile 3 nicht verstanden: NODELIST3D_10 x",
      "? BRAX BRAX.CFG Zeile 4 nicht verstanden: LOGFILE:other.log",
      "? BRAX BRAX.CFG Datei #9: NODELIST4D_9 ohne NODELIST3D_9.",
      "! BRAX Datei #1 IN1.TXT: keine Zone bekannt, ZONE_1 setzen.",
      "! BRAX Datei #2 IN2.TXT: keine Zone bekannt, ZONE_2 setzen.",
      "! BRAX Datei #5 IN5.TXT: Zone DETCET ist keine Zahl.",
      "! BRAX Datei #6 IN6.TXT: Zone 2X ist keine Zahl.",
  };
  ASSERT_GE(log.size(), 6u) << readWholeFile(windows / "BRAX.LOG");
  // Right after Start, the settings' problems in their order.
  EXPECT_TRUE(std::equal(problems.begin(), problems.begin() + 4, log.begin() + 2)) << readWholeFile(windows / "BRAX.LOG");
  for (const std::string& entry : problems) {
    EXPECT_NE(std::find(log.begin(), log.end(), entry), log.end()) << entry;
    EXPECT_NE(run.out.find("  " + entry.substr(0, 1) + entry.substr(6)), std::string::npos) << entry << run.out;
  }
}

struct ArgumentsCase {
  const char* words;
  int status;
  const char* answer;  // "usage", "version", "usage on standard error" or "run"
};

// The help and version words, on Windows "/h" too; another word beginning
// with '-' gives the usage on standard error and status 2; other words are
// ignored. Only a run writes the log or a list.
TEST(WindowsSysop, ArgumentsAnswerWithoutARun) {
  const ArgumentsCase cases[] = {
      {"--help", 0, "usage"}, {"-h", 0, "usage"},         {"-?", 0, "usage"},  {"/?", 0, "usage"},
      {"/h", 0, "usage"},     {"/H", 0, "usage"},         {"-v", 0, "version"}, {"--version", 0, "version"},
      {"-x", 2, "usage on standard error"},                {"in1.txt", 0, "run"},
  };
  ScratchFolder folder("wine-sysop-arguments");
  std::filesystem::copy_file(kWindowsBuild + "/brax.exe", folder / "brax.exe");
  for (const ArgumentsCase& c : cases) {
    layOut(folder, {{"ZONE_1 2\r\n", "Host,1,250/300,x,\r\n", ""}});
    std::filesystem::remove(folder / "BRAX.LOG");
    ProcessResult result = runInConsole(folder.path(), "brax.exe", c.words, "> out.txt 2> err.txt");
    EXPECT_EQ(result.status, c.status) << c.words << result.out;
    const std::string answer = c.answer;
    const std::string out = readWholeFile(folder / "out.txt");
    const std::string err = readWholeFile(folder / "err.txt");
    if (answer == "run") {
      EXPECT_EQ(readWholeFile(folder / "OUT1.TXT"), "Boss,2:250/300\r\n\x1A") << c.words;
      EXPECT_NE(readWholeFile(folder / "BRAX.LOG"), "<missing>") << c.words;
      continue;
    }
    EXPECT_EQ(readWholeFile(folder / "BRAX.LOG"), "<missing>") << c.words << ": no log";
    EXPECT_EQ(readWholeFile(folder / "OUT1.TXT"), winetest::kOldOutput) << c.words;
    EXPECT_EQ(result.out.find("Quorvatel"), std::string::npos) << c.words << ": no banner";
    if (answer == "version") {
      EXPECT_EQ(out.rfind("brax 0.16 (Windows ", 0), 0u) << c.words << out;
      EXPECT_EQ(out.find("\r\n"), out.size() - 2) << c.words << out;
      continue;
    }
    const std::string& usage = answer == "usage" ? out : err;
    EXPECT_EQ(usage.rfind("brax 0.16 (Windows ", 0), 0u) << c.words << usage;
    EXPECT_NE(usage.find("BRAX.CFG is read from "), std::string::npos) << c.words << usage;
    EXPECT_NE(usage.find("\\BRAX.CFG\r\n"), std::string::npos) << c.words << usage;
    EXPECT_EQ(usage.find("man brax"), std::string::npos) << c.words;
    for (const char* key : {"NODELIST3D_n ", "NODELIST4D_n ", "ZONE_n ", "COMMENTS_n ", "LOGFILE "}) {
      EXPECT_NE(usage.find(std::string("\r\n  ") + key), std::string::npos) << c.words << key;
    }
    if (answer == "usage") {
      EXPECT_EQ(err, "") << c.words;
    }
  }
}

}  // namespace
