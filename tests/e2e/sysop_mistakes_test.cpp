// The mistakes a sysop makes setting brax up: a zone brax cannot know or a
// zone setting that is no zone, lines of BRAX.CFG that set nothing, words
// typed after the program's name. Each is reported where a problem is
// reported (the console, the log right after its Start entry, standard
// error when nobody watches), and none leaves a broken list behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "brax_folder.h"
#include "support/process_runner.h"
#include "support/scratch_folder.h"

namespace {

using testsupport::ProcessResult;
using testsupport::linesOf;
using testsupport::readWholeFile;
using testsupport::runProcess;
using testsupport::runShell;
using testsupport::shellQuote;
using testsupport::writeWholeFile;

const std::string kOldList = "Boss,2:1/1\r\n,1,old point\r\n\x1A";
constexpr long long kOldSeconds = 1600000000;
constexpr long long kInputSeconds = 1714989603;

// The log's entries without their stamps: "? BRAX.CFG ..." for
// "? 02 Jan 20:11:51 BRAX BRAX.CFG ...".
std::vector<std::string> logEntries(const std::string& log) {
  std::vector<std::string> entries;
  for (const std::string& line : linesOf(log)) {
    if (line.size() > 23) entries.push_back(line.substr(0, 1) + " " + line.substr(23));
  }
  return entries;
}

// The lines of a text that begin with `prefix`.
std::vector<std::string> linesStarting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  for (const std::string& line : linesOf(text)) {
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

class SysopMistakes : public testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder_.file(name); }
  // in.lst, an older out.lst, and BRAX.CFG converting one into the other.
  void prepare(const std::string& zoneLine, const std::string& list) {
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      if (entry.path().filename() != "brax") std::filesystem::remove(entry.path());
    }
    writeWholeFile(path("BRAX.CFG"), "NODELIST3D_1 in.lst\nNODELIST4D_1 out.lst\n" + zoneLine + "LOGFILE brax.log\n");
    writeWholeFile(path("in.lst"), list);
    setModificationTime(path("in.lst"), kInputSeconds, 0);
    writeWholeFile(path("out.lst"), kOldList);
    setModificationTime(path("out.lst"), kOldSeconds, 0);
  }
  BraxFolder folder_;
};

struct ZoneCase {
  const char* label;
  std::string zoneLine;  // the ZONE_1 line of BRAX.CFG, if any
  std::string list;
  std::string converted;  // the 4D list; empty: not converted, with `event`
  std::string event;      // "! Datei #1 IN.LST: ..."
};

// A Boss record never lacks its zone: the boss's own address stands in for
// a missing Zone record, and where none does the old list stays. A zone
// setting that is no zone is reported before anything is read.
TEST_F(SysopMistakes, AZoneIsNeverMissingFromABossRecord) {
  const std::string unknown = "! Datei #1 IN.LST: keine Zone bekannt, ZONE_1 setzen.";
  const ZoneCase cases[] = {
      {"DETECT, no Zone record, a boss without a zone", "ZONE_1 DETECT\n",
       "Host,32061,2446/301,Uedem,x,\r\n,1,p,\r\n", "", unknown},
      {"no zone set", "", "Host,32061,2446/301,Uedem,x,\r\n,1,p,\r\n", "", unknown},
      {"zone 0", "ZONE_1 0\n", "Host,32061,2446/301,Uedem,x,\r\n", "", unknown},
      {"a UBOSS flag without a zone", "ZONE_1 DETECT\n", "Host,1,NightCall,x,V34,UBOSS:237/10\r\n", "", unknown},
      {"the second boss has none", "ZONE_1 DETECT\n", "Host,1,2:250/300,x,\r\n,1,p,\r\nHost,2,250/301,y,\r\n",
       "", unknown},
      {"the boss's own zone", "ZONE_1 DETECT\n", "Host,1,2:250/300,x,\r\n,1,p,\r\n",
       "Boss,2:250/300\r\n,1,p,\r\n\x1A", ""},
      {"a UBOSS flag's zone", "", "Host,1,NightCall,x,V34,UBOSS:2:237/10\r\n", "Boss,2:237/10\r\n\x1A", ""},
      {"a Zone record first, as before", "ZONE_1 DETECT\n", "Zone,2,x,\r\nHost,1,250/300,x,\r\n",
       "Boss,2:250/300\r\n\x1A", ""},
      {"a Zone record after the boss's own zone", "ZONE_1 DETECT\n",
       "Host,1,1:105/42,x,\r\nZone,2,x,\r\nHost,2,250/300,x,\r\n", "Boss,1:105/42\r\nBoss,2:250/300\r\n\x1A", ""},
      {"a number wins over the address", "ZONE_1 2\n", "Host,1,1:250/300,x,\r\n", "Boss,2:250/300\r\n\x1A", ""},
      {"the largest zone", "ZONE_1 32767\n", "Host,1,250/300,x,\r\n", "Boss,32767:250/300\r\n\x1A", ""},
      {"a word", "ZONE_1 Detcet\n", "Zone,2,x,\r\nHost,1,250/300,x,\r\n", "",
       "! Datei #1 IN.LST: Zone DETCET ist keine Zahl."},
      {"digits and a letter", "ZONE_1 2x\n", "Host,1,250/300,x,\r\n", "", "! Datei #1 IN.LST: Zone 2X ist keine Zahl."},
      {"past 32767", "ZONE_1 32768\n", "Host,1,250/300,x,\r\n", "", "! Datei #1 IN.LST: Zone 32768 ist keine Zahl."},
      {"a sign", "ZONE_1 -2\n", "Host,1,250/300,x,\r\n", "", "! Datei #1 IN.LST: Zone -2 ist keine Zahl."},
      {"two numbers", "ZONE_1 2 3\n", "Host,1,250/300,x,\r\n", "", "! Datei #1 IN.LST: Zone 2 3 ist keine Zahl."},
  };
  for (const ZoneCase& c : cases) {
    prepare(c.zoneLine, c.list);
    ProcessResult result = folder_.run();
    EXPECT_EQ(result.status, 0) << c.label << result.err;
    std::vector<std::string> log = logEntries(readWholeFile(path("brax.log")));
    if (c.converted.empty()) {
      EXPECT_EQ(readWholeFile(path("out.lst")), kOldList) << c.label;
      EXPECT_EQ(modificationTime(path("out.lst")).seconds, kOldSeconds) << c.label;
      ASSERT_EQ(log.size(), 3u) << c.label;
      EXPECT_EQ(log[1], c.event) << c.label;
      EXPECT_EQ(linesStarting(result.out, "  ! "), std::vector<std::string>{"  " + c.event}) << c.label;
      EXPECT_EQ(result.err, "  " + c.event + "\n") << c.label;
    } else {
      EXPECT_EQ(readWholeFile(path("out.lst")), c.converted) << c.label;
      ASSERT_EQ(log.size(), 3u) << c.label;
      EXPECT_EQ(log[1], "* Datei #1 IN.LST zu 100.0% bearbeitet.") << c.label;
      EXPECT_EQ(result.err, "") << c.label;
    }
    std::vector<std::string> others;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      others.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(others.size(), 5u) << c.label << ": brax, BRAX.CFG, in.lst, out.lst and the log, nothing beside";
  }
}

// A list written in place (here: an output with a second link) is known to
// lack its zone before its first byte is written: both names keep the old
// list. Once the sysop sets the zone, the next run converts it.
TEST_F(SysopMistakes, AListWrittenInPlaceStaysAsItWasAndTheMendedSettingConverts) {
  const std::string list = "Host,32061,2446/301,Uedem,x,\r\n,1,p,\r\n";
  prepare("ZONE_1 DETECT\n", list);
  ASSERT_EQ(link(path("out.lst").c_str(), path("second.lst").c_str()), 0);
  ProcessResult result = folder_.run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readWholeFile(path("out.lst")), kOldList);
  EXPECT_EQ(readWholeFile(path("second.lst")), kOldList);
  EXPECT_EQ(modificationTime(path("out.lst")).seconds, kOldSeconds);
  EXPECT_NE(result.out.find("  ! Datei #1 IN.LST: keine Zone bekannt, ZONE_1 setzen."), std::string::npos)
      << result.out;

  writeWholeFile(path("BRAX.CFG"), "NODELIST3D_1 in.lst\nNODELIST4D_1 out.lst\nZONE_1 2\nLOGFILE brax.log\n");
  result = folder_.run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readWholeFile(path("second.lst")), "Boss,2:2446/301\r\n,1,p,\r\n\x1A");
  EXPECT_EQ(result.err, "");
}

struct LinesCase {
  const char* label;
  std::string config;
  std::vector<std::string> problems;  // "BRAX.CFG ..." in order
};

// Lines that look like a setting and set nothing, a BRAX.CFG naming no
// list and half slots are problem lines: right after Start in the log, on
// the console after the configuration line, on standard error. The run
// goes on as before.
TEST_F(SysopMistakes, LinesThatSetNothingAreReported) {
  const std::string slot = "NODELIST3D_1 in.lst\nNODELIST4D_1 out.lst\nZONE_1 2\n";
  const LinesCase cases[] = {
      {"no blank after the key", slot + "NODELIST3D_2=x\n", {"BRAX.CFG Zeile 4 nicht verstanden: NODELIST3D_2=x"}},
      {"an indented key", "  ZONE_2 2\n" + slot, {"BRAX.CFG Zeile 1 nicht verstanden:   ZONE_2 2"}},
      {"a TAB before the key", slot + "\tCOMMENTS_1 YES\n", {"BRAX.CFG Zeile 4 nicht verstanden: ?COMMENTS_1 YES"}},
      {"slot 10", slot + "NODELIST3D_10 x\n", {"BRAX.CFG Zeile 4 nicht verstanden: NODELIST3D_10 x"}},
      {"slot 0", slot + "COMMENTS_0 YES\n", {"BRAX.CFG Zeile 4 nicht verstanden: COMMENTS_0 YES"}},
      {"a colon", slot + "LOGFILE:brax.log\n", {"BRAX.CFG Zeile 4 nicht verstanden: LOGFILE:brax.log"}},
      {"lower case, the key alone", slot + "zone_1\n", {"BRAX.CFG Zeile 4 nicht verstanden: zone_1"}},
      {"CR LF lines, each counted", "; x\r\n\r\n" + std::string("Nodelist4d_1\r\n") + slot,
       {"BRAX.CFG Zeile 3 nicht verstanden: Nodelist4d_1"}},
      {"cut to one screen row", slot + "NODELIST4D_1=" + std::string(100, 'x') + "\n",
       {"BRAX.CFG Zeile 4 nicht verstanden: NODELIST4D_1=" + std::string(75 - 48, 'x')}},
      {"a line cut at 255 bytes", slot + "NODELIST4D_2 " + std::string(300, 'y') + "\n",
       {"BRAX.CFG Zeile 4 nicht verstanden: NODELIST4D_2 " + std::string(75 - 48, 'y')}},
      {"comments, empty lines and other text stay silent",
       slot + "; NODELIST3D_2=x\n\n   \nZONES 2\nUNKNOWN_1 x\nNODELIST x\nREM LOGFILE=x\n", {}},
      {"no list at all", "; NODELIST3D_1 in.lst\n;NODELIST4D_1 out.lst\nLOGFILE brax.log\n",
       {"BRAX.CFG nennt keine Liste."}},
      {"an empty BRAX.CFG", "", {"BRAX.CFG nennt keine Liste."}},
      {"half slots", slot + "NODELIST3D_3 in.lst\nNODELIST4D_5 out5.lst\n",
       {"BRAX.CFG Datei #3: NODELIST3D_3 ohne NODELIST4D_3.", "BRAX.CFG Datei #5: NODELIST4D_5 ohne NODELIST3D_5."}},
      {"a mistyped key and the slot it leaves half", slot + "NODELIST3D_2 in.lst\nNODELIST4D_2=out2.lst\n",
       {"BRAX.CFG Zeile 5 nicht verstanden: NODELIST4D_2=out2.lst",
        "BRAX.CFG Datei #2: NODELIST3D_2 ohne NODELIST4D_2."}},
  };
  for (const LinesCase& c : cases) {
    prepare("", "Zone,2,x,\r\nHost,1,250/300,x,\r\n");
    writeWholeFile(path("BRAX.CFG"), c.config + "\nLOGFILE brax.log\n");
    ProcessResult result = folder_.run();
    EXPECT_EQ(result.status, 0) << c.label;
    std::vector<std::string> log = logEntries(readWholeFile(path("brax.log")));
    ASSERT_GE(log.size(), 2u + c.problems.size()) << c.label;
    EXPECT_EQ(log[0].rfind("> Start, ", 0), 0u) << c.label;
    std::vector<std::string> console;
    std::string err;
    for (std::size_t i = 0; i < c.problems.size(); ++i) {
      EXPECT_EQ(log[1 + i], "? " + c.problems[i]) << c.label;
      console.push_back("  ? " + c.problems[i]);
      err += "  ? " + c.problems[i] + "\n";
    }
    if (log.size() > 1 + c.problems.size()) {
      EXPECT_NE(log[1 + c.problems.size()].rfind("? BRAX.CFG", 0), 0u) << c.label;
    }
    EXPECT_EQ(linesStarting(result.out, "  ? BRAX.CFG"), console) << c.label;
    for (const std::string& line : console) EXPECT_LE(line.size(), 79u) << c.label;
    // The problem lines stand right below the configuration line.
    if (!console.empty()) {
      EXPECT_NE(result.out.find("]\n" + console[0] + "\n"), std::string::npos) << c.label << "\n" << result.out;
    }
    // Standard error: the settings' problems, then whatever the slots report.
    EXPECT_EQ(result.err.substr(0, err.size()), err) << c.label;
    if (c.config.find(slot) != std::string::npos) {
      EXPECT_EQ(readWholeFile(path("out.lst")), "Boss,2:250/300\r\n\x1A") << c.label << ": the run goes on";
    }
  }
}

struct ArgumentsCase {
  std::vector<std::string> words;
  int status;
  const char* answer;  // "usage", "version", "usage on standard error", or "run"
};

// The help and version words answer and end; another word beginning with
// '-' is a mistake; other words are ignored. Only a run reads BRAX.CFG,
// opens the log or touches a file.
TEST_F(SysopMistakes, ArgumentsAnswerWithoutARun) {
  const ArgumentsCase cases[] = {
      {{"--help"}, 0, "usage"},
      {{"-h"}, 0, "usage"},
      {{"-?"}, 0, "usage"},
      {{"/?"}, 0, "usage"},
      {{"in.lst", "--help"}, 0, "usage"},
      {{"--version"}, 0, "version"},
      {{"-V"}, 0, "version"},
      {{"-v"}, 0, "version"},
      {{"-x"}, 2, "usage on standard error"},
      {{"--verbose"}, 2, "usage on standard error"},
      {{"-"}, 2, "usage on standard error"},
      {{"-H"}, 2, "usage on standard error"},
      {{"in.lst"}, 0, "run"},
      {{"/h"}, 0, "run"},
      {{""}, 0, "run"},
  };
  for (const ArgumentsCase& c : cases) {
    std::string label;
    for (const std::string& word : c.words) label += "'" + word + "' ";
    prepare("ZONE_1 2\n", "Host,1,250/300,x,\r\n");
    ProcessResult result = runProcess("./brax", c.words, folder_.path());
    EXPECT_EQ(result.status, c.status) << label;
    std::string answer = c.answer;
    if (answer == "run") {
      EXPECT_NE(result.out.find("  > Programm beendet."), std::string::npos) << label;
      EXPECT_EQ(readWholeFile(path("out.lst")), "Boss,2:250/300\r\n\x1A") << label;
      continue;
    }
    EXPECT_FALSE(std::filesystem::exists(path("brax.log"))) << label << ": no log";
    EXPECT_EQ(readWholeFile(path("out.lst")), kOldList) << label;
    EXPECT_EQ(modificationTime(path("out.lst")).seconds, kOldSeconds) << label;
    EXPECT_EQ(result.out.find("Quorvatel"), std::string::npos) << label << ": no banner";
    if (answer == "version") {
      EXPECT_EQ(result.out.rfind("brax 0.16 (Linux ", 0), 0u) << label << result.out;
      EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << label << ": one line";
      EXPECT_EQ(result.out.substr(result.out.size() - 2), ")\n") << label;
      EXPECT_EQ(result.err, "") << label;
      continue;
    }
    const std::string& usage = answer == "usage" ? result.out : result.err;
    EXPECT_EQ(answer == "usage" ? result.err : result.out, "") << label;
    EXPECT_EQ(usage.rfind("brax 0.16 (Linux ", 0), 0u) << label << usage;
    EXPECT_NE(usage.find("BRAX.CFG is read from " + folder_.path() + "/BRAX.CFG\n"), std::string::npos)
        << label << usage;
    for (const char* key : {"NODELIST3D_n ", "NODELIST4D_n ", "ZONE_n ", "COMMENTS_n ", "LOGFILE "}) {
      EXPECT_NE(usage.find(std::string("\n  ") + key), std::string::npos) << label << key;
    }
    EXPECT_NE(usage.find("\nMore: man brax\n"), std::string::npos) << label;
  }
}

// Started by its bare name, brax looks in the system's folder too: the
// usage names both places, in the order they are tried.
TEST_F(SysopMistakes, TheUsageNamesTheSystemFolderForABareName) {
  testsupport::ScratchFolder elsewhere("elsewhere");
  ProcessResult result = runShell("PATH=" + shellQuote(folder_.path()) + " brax --help", elsewhere.path());
  EXPECT_EQ(result.status, 0);
  const std::string first = "BRAX.CFG is read from " + folder_.path() + "/BRAX.CFG\n  else from /";
  EXPECT_NE(result.out.find(first), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("etc/brax/BRAX.CFG\n"), std::string::npos) << result.out;
}

}  // namespace
