// Runs the real brax in scratch folders and checks the lists, times, log
// and messages it leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "brax_folder.h"
#include "e2e_support.h"
#include "support/process_runner.h"
#include "support/scratch_folder.h"

namespace {

// Drives the program as a black box: a test puts a BRAX.CFG and input lists into the fixture's
// folder, runs brax there, then compares the exit status, the console text and the bytes of the
// files left behind. Modification times carry the state between runs, since an output whose time
// matches its input's, taken down to a 2-second step, marks the slot as done. Tests that run brax
// again therefore set times by hand or delete outputs first. Most conversions share one sample
// list and its expected result, so a change to either constant reaches many tests, percentages
// included.
const std::string kList3d =
    ";A Testliste\r\n"
    "Zone,2,Europe,Bonn,Koordinator,-Unpublished-,300,\r\n"
    "Region,24,Region_24,Bonn,x,-Unpublished-,300,\r\n"
    "Host,999,2:250/300,Bonn,Boss_Name,-Unpublished-,300,\r\n"
    ",1,Point_Eins,Bonn,Point_Eins,-Unpublished-,300,\r\n"
    "Hold,2,Point_Zwei,Bonn,Point_Zwei,-Unpublished-,300,\r\n"
    "\x1A";
// What kList3d becomes without COMMENTS_1: the ";A" line and the Zone and Region lines go, the
// Host line shrinks to "Boss," plus its address, and the point lines pass unchanged. The closing
// 0x1A is part of the expected bytes.
const std::string kList4dNoComments =
    "Boss,2:250/300\r\n"
    ",1,Point_Eins,Bonn,Point_Eins,-Unpublished-,300,\r\n"
    "Hold,2,Point_Zwei,Bonn,Point_Zwei,-Unpublished-,300,\r\n"
    "\x1A";

// 2024-05-06 around 10:00 UTC, odd second plus a fraction.
constexpr long long kInputSeconds = 1714989603;
// The fraction must not survive in the output, whose time is checked to have zero nanoseconds.
constexpr long kInputNanos = 700000000;

using testsupport::readWholeFile;
using testsupport::writeWholeFile;
using RunResult = testsupport::ProcessResult;

// Googletest builds a new fixture object for each test, so no test sees another's files. Within
// one test the folder persists over calls of run(): the tests of repeated runs rely on that, and
// the loops over cases have to clear what an earlier case left.
class RunTest : public testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder_.file(name); }
  void config(const std::string& text) { writeWholeFile(path("BRAX.CFG"), text); }
  RunResult run() { return folder_.run(); }

  BraxFolder folder_;
};

// The basic conversion, with the time rule: 10:00:03.7 on the input becomes 10:00:02.0 on the
// output. The sample list is 271 bytes long and 270 of them count, so the console ends at 270/271
// = 99.63%, shown as 99.6%. Lengthening or shortening kList3d can change that figure here and in
// the test of the second run.
TEST_F(RunTest, ConvertsAListAndGivesTheOutputTheInputTime) {
  config("NODELIST3D_1 in.lst\nNODELIST4D_1 out.lst\nZONE_1 DETECT\n");
  writeWholeFile(path("in.lst"), kList3d);
  setModificationTime(path("in.lst"), kInputSeconds, kInputNanos);

  RunResult result = run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readWholeFile(path("out.lst")), kList4dNoComments);
  FileTime out = modificationTime(path("out.lst"));
  EXPECT_EQ(out.seconds, kInputSeconds - 1);  // floored to the 2-second step
  EXPECT_EQ(out.nanos, 0);
  // The final 0x1A is not counted: the last figure stays below 100%.
  EXPECT_NE(result.out.find("  * Datei #1 IN.LST zu  99.6% bearbeitet."), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("  > Programm beendet."), std::string::npos);
  // The input is only read; its bytes must be the same after the run.
  EXPECT_EQ(readWholeFile(path("in.lst")), kList3d);
}

TEST_F(RunTest, AFigureOnARoundingPointIsTheSameOnEveryProcessor) {
  // 1,999 bytes of 2,000 before the final 0x1A: 99.95% exactly, which the
  // x87 unit's extended precision rounds down.
  std::string list = "Host,999,2:250/300,Bonn,Boss_Name,-Unpublished-,300,\r\n";
  const std::string point = ",1,Point_Eins,Bonn,Point_Eins,-Unpublished-,300,\r\n";
  while (list.size() + point.size() + 3 <= 1999) list += point;
  // Fills up to exactly 1999 bytes before the 0x1A: from 1954 bytes, 42 'x' plus the ';', CR and
  // LF make 1999, and the end mark makes 2000.
  list += ";" + std::string(1999 - list.size() - 3, 'x') + "\r\n\x1A";
  ASSERT_EQ(list.size(), 2000u);
  config("NODELIST3D_1 in.lst\nNODELIST4D_1 out.lst\n");
  writeWholeFile(path("in.lst"), list);
  RunResult result = run();
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("  * Datei #1 IN.LST zu  99.9% bearbeitet."), std::string::npos) << result.out;
}

// With comments on, the list's own comment line stays as it is, while the Zone and Region lines
// are kept as comments behind ";S ". The rest equals the output without comments.
TEST_F(RunTest, CommentsKeptWhenAsked) {
  // brax.cfg in lower case serves too: names are found case-blind.
  writeWholeFile(path("brax.cfg"),
                 "NODELIST3D_1 in.lst\nNODELIST4D_1 out.lst\nZONE_1 DETECT\ncomments_1 yes\n");
  writeWholeFile(path("in.lst"), kList3d);
  ASSERT_EQ(run().status, 0);
  EXPECT_EQ(readWholeFile(path("out.lst")),
            ";A Testliste\r\n"
            ";S Zone,2,Europe,Bonn,Koordinator,-Unpublished-,300,\r\n"
            ";S Region,24,Region_24,Bonn,x,-Unpublished-,300,\r\n" +
                kList4dNoComments);
}

TEST_F(RunTest, SecondRunSkipsUntilTheInputChanges) {
  config("NODELIST3D_1 in.lst\nNODELIST4D_1 out.lst\n");
  writeWholeFile(path("in.lst"), kList3d);
  setModificationTime(path("in.lst"), kInputSeconds, kInputNanos);
  ASSERT_EQ(run().status, 0);
  writeWholeFile(path("out.lst"), "kept");  // a skipped slot must not touch the output
  // Writing "kept" gave the file the current time. Putting back the floored input time makes the
  // slot look done again; otherwise the second run would convert and overwrite the marker text.
  setModificationTime(path("out.lst"), kInputSeconds - 1, 0);

  RunResult second = run();
  EXPECT_EQ(second.status, 0);
  EXPECT_NE(second.out.find("  * Datei #1 IN.LST war bereits bearbeitet."), std::string::npos) << second.out;
  EXPECT_EQ(readWholeFile(path("out.lst")), "kept");

  // 100 seconds later is far more than one 2-second step, so the output's time no longer matches
  // and the slot is converted again, replacing "kept".
  setModificationTime(path("in.lst"), kInputSeconds + 100, 0);
  RunResult third = run();
  EXPECT_NE(third.out.find("zu  99.6% bearbeitet."), std::string::npos) << third.out;
  EXPECT_EQ(readWholeFile(path("out.lst")), kList4dNoComments);
}

TEST_F(RunTest, AnOlderOutputIsCreatedAnewNotAppended) {
  config("NODELIST3D_1 in.lst\nNODELIST4D_1 OUT.LST\nZONE_1 2\n");
  writeWholeFile(path("in.lst"), kList3d);
  // The old content is far longer than the new list, so both appending and overwriting without
  // truncation would leave 'x' bytes for the comparison to find.
  writeWholeFile(path("OUT.LST"), std::string(5000, 'x'));
  setModificationTime(path("OUT.LST"), kInputSeconds - 3600, 0);
  ASSERT_EQ(run().status, 0);
  EXPECT_EQ(readWholeFile(path("OUT.LST")), kList4dNoComments);
}

TEST_F(RunTest, InputWithoutValidTimeIsConverted) {
  config("NODELIST3D_1 in.lst\nNODELIST4D_1 out.lst\nZONE_1 2\n");
  writeWholeFile(path("in.lst"), kList3d);
  setModificationTime(path("in.lst"), 0, 0);  // 1970: no DOS time
  RunResult result = run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readWholeFile(path("out.lst")), kList4dNoComments);
}

// Zero bytes leave nothing to divide by for the percentage, which must still read 100.0%. The
// output is not empty either: it gets one line end and the 0x1A.
TEST_F(RunTest, EmptyInputGivesOneEmptyLine) {
  config("NODELIST3D_1 in.lst\nNODELIST4D_1 out.lst\n");
  writeWholeFile(path("in.lst"), "");
  RunResult result = run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readWholeFile(path("out.lst")), "\r\n\x1A");
  EXPECT_NE(result.out.find("zu 100.0% bearbeitet."), std::string::npos);
}

struct SlotProblem {
  const char* label;
  const char* config;
  const char* message;
};

TEST_F(RunTest, SlotProblemsAreReportedAndTheRunGoesOn) {
  const SlotProblem cases[] = {
      {"output named like its input", "NODELIST3D_1 in.lst\nNODELIST4D_1 IN.LST\n",
       "  ! Datei #1 IN.LST kann nicht erzeugt werden."},
      {"empty output name", "NODELIST3D_1 in.lst\n", "  ! Datei #1  kann nicht erzeugt werden."},
      {"missing input", "NODELIST3D_1 gone.lst\nNODELIST4D_1 out.lst\n",
       "  ? Datei #1 GONE.LST nicht gefunden."},
      {"missing output directory", "NODELIST3D_1 in.lst\nNODELIST4D_1 nodir/out.lst\n",
       "  ! Datei #1 NODIR/OUT.LST kann nicht erzeugt werden."},
  };
  for (const SlotProblem& c : cases) {
    config(std::string(c.config) + "NODELIST3D_2 in2.lst\nNODELIST4D_2 out2.lst\n");
    writeWholeFile(path("in.lst"), kList3d);
    writeWholeFile(path("in2.lst"), kList3d);
    // Without this an out2.lst from the previous case could satisfy the check below, even if slot
    // 2 was never converted in this run.
    std::filesystem::remove(path("out2.lst"));
    RunResult result = run();
    EXPECT_EQ(result.status, 0) << c.label;
    EXPECT_NE(result.out.find(c.message), std::string::npos) << c.label << "\n" << result.out;
    EXPECT_EQ(readWholeFile(path("in.lst")), kList3d) << c.label;
    EXPECT_EQ(readWholeFile(path("out2.lst")), kList4dNoComments) << c.label;
  }
}

// The extension 999 in the configuration stands for a day number to be found in the folder. The
// files are written in rising order, so 365 wins either as the newest or, within one time step, as
// the highest number. PNT24.120 takes part despite its upper case. Where no file fits, the message
// names the list with 000.
TEST_F(RunTest, DayNumberResolution) {
  config("NODELIST3D_1 pnt24.999\nNODELIST4D_1 out1.lst\nNODELIST3D_2 none.999\nNODELIST4D_2 out2.lst\n");
  writeWholeFile(path("pnt24.001"), "old\r\n");
  writeWholeFile(path("PNT24.120"), "mid\r\n");
  writeWholeFile(path("pnt24.365"), "last\r\n");
  RunResult result = run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readWholeFile(path("out1.lst")), "last\r\n\x1A");
  EXPECT_NE(result.out.find("  * Datei #1 PNT24.365 zu 100.0% bearbeitet."), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("  ? Datei #2 NONE.000 nicht gefunden."), std::string::npos);
  EXPECT_NE(result.out.find("  > lese Konfiguration [***"), std::string::npos);
}

// After the turn of the year January's list is the newest, whatever its
// number; lists of one 2-second step go to the highest number.
TEST_F(RunTest, DayNumberResolutionTakesTheNewestList) {
  struct Case {
    const char* label;
    long long time360;
    long long time005;
    const char* converted;
  };
  // 2023-12-26 and 2024-01-05, 12:00 UTC.
  const Case cases[] = {
      {"January's list over December's", 1703592000, 1704456000, "PNT24.005"},
      {"equal times: the highest number", 1704456000, 1704456001, "PNT24.360"},
  };
  for (const Case& c : cases) {
    config("NODELIST3D_1 pnt24.999\nNODELIST4D_1 out.lst\n");
    writeWholeFile(path("pnt24.360"), "december\r\n");
    writeWholeFile(path("pnt24.005"), "january\r\n");
    setModificationTime(path("pnt24.360"), c.time360, 0);
    setModificationTime(path("pnt24.005"), c.time005, 0);
    // The first case leaves out.lst with the time 1704456000, which is exactly the time of
    // pnt24.360 in the second case. Left in place, it would make that slot count as already done
    // and the expected message would not appear.
    std::filesystem::remove(path("out.lst"));
    RunResult result = run();
    EXPECT_EQ(result.status, 0) << c.label;
    EXPECT_NE(result.out.find(std::string("  * Datei #1 ") + c.converted + " zu 100.0% bearbeitet."),
              std::string::npos)
        << c.label << "\n" << result.out;
  }
}

// A list another program holds is present: the newest one, held, is not
// passed over for an older one.
TEST_F(RunTest, AHeldNewestListIsNotPassedOver) {
  // The times are those of the January case above, so pnt24.005 is the list to take. While it is
  // held the slot must end in "nicht gefunden", not fall back to pnt24.360.
  config("NODELIST3D_1 pnt24.999\nNODELIST4D_1 out.lst\n");
  writeWholeFile(path("pnt24.360"), "december\r\n");
  writeWholeFile(path("pnt24.005"), "january\r\n");
  setModificationTime(path("pnt24.360"), 1703592000, 0);
  setModificationTime(path("pnt24.005"), 1704456000, 0);
  RunResult result = testsupport::runShell(e2e::braxWhileHeld(e2e::lockedUntilDone("pnt24.005")), folder_.path());
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("  ? Datei #1 PNT24.005 nicht gefunden."), std::string::npos) << result.out;
  // "<missing>" is what readWholeFile is expected to give for a file that does not exist, so this
  // asks that no output was made at all.
  EXPECT_EQ(readWholeFile(path("out.lst")), "<missing>") << "December's list converted in its place";
}

// Keys count only with a space or TAB after them; blanks around a value go.
TEST_F(RunTest, ConfigurationLinesAsASysopTypesThem) {
  // Lines one, two and six are valid, with tabs and blanks around the values. The others must be
  // ignored: '=' is no separator, "_12" has a second digit where the blank belongs, and
  // "_4out.txt" has no blank after its slot.
  config("NODELIST3D_1\tin.lst\t\r\n"
         "NODELIST4D_1 \t out.lst \r\n"
         "LOGFILE=brax.log\r\n"
         "NODELIST3D_12 in.lst\r\n"
         "NODELIST4D_4out.txt\r\n"
         "LOGFILE\tbrax.log\r\n");
  writeWholeFile(path("in.lst"), kList3d);
  RunResult result = run();
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(readWholeFile(path("out.lst")), kList4dNoComments);
  // The log states 100.0% for the same list whose console line stops at 99.6%.
  EXPECT_NE(readWholeFile(path("brax.log")).find("Datei #1 IN.LST zu 100.0% bearbeitet."), std::string::npos);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  // The full listing proves that the ignored lines created nothing, such as an out.txt. The order
  // is by byte value, upper case before lower case; "brax" is the program's own copy.
  EXPECT_EQ(names, (std::vector<std::string>{"BRAX.CFG", "brax", "brax.log", "in.lst", "out.lst"}));
  EXPECT_EQ(result.out.find("Datei #4"), std::string::npos) << result.out;
}

TEST_F(RunTest, ConfigurationWithJunkStillRuns) {
  // The length 12 is needed because the literal begins with a zero byte, at which a plain
  // conversion to std::string would stop. The 0x1A in it must not end the reading, as the valid
  // settings come last. Those two are parted by a lone CR, which therefore has to count as a line
  // end.
  std::string junk = std::string("\x00\xFF\x1A binary\r\n", 12) + std::string(1000, 'N') + "\r\n" +
                     "ZONE_1\r\nNODELIST3D_\r\nUNKNOWN_1 x\r\nLOGFILE\r\n" + std::string(300, '\x01') + "\n" +
                     "NODELIST3D_1 in.lst\rNODELIST4D_1 out.lst\n";
  config(junk);
  writeWholeFile(path("in.lst"), kList3d);
  RunResult result = run();
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(readWholeFile(path("out.lst")), kList4dNoComments);
}

// A line longer than 255 bytes is cut where it is read; here the cut name
// would be that of another file, which must never be emptied.
TEST_F(RunTest, ACutValueIsNotUsed) {
  // The length is chosen so that the cut falls right behind "keep.txt": a 13-byte key part, 233
  // bytes of folder and 9 of "/keep.txt" make 255. The LOGFILE case gets five extra blanks to
  // reach the same 13. Any change to the folder or the names has to keep this sum, or the cut name
  // no longer points at the file to be protected.
  const std::string folder(233, 'd');
  std::filesystem::create_directory(path(folder));
  const std::string keep = folder + "/keep.txt";
  const std::string longName = keep + ".4d";  // cut after "keep.txt"
  struct Case {
    const char* label;
    std::string config;
    const char* message;  // null: slot 1 is not run at all
  };
  const Case cases[] = {
      {"output", "NODELIST4D_1 " + longName + "\nNODELIST3D_1 in.lst\n",
       "  ! Datei #1  kann nicht erzeugt werden."},
      {"log", "LOGFILE " + std::string(5, ' ') + longName + "\nNODELIST3D_1 in.lst\nNODELIST4D_1 out.lst\n",
       "  * Datei #1 IN.LST zu"},
      // A slot without an input is no slot: it is left out without a word.
      {"input", "NODELIST3D_1 " + longName + "\nNODELIST4D_1 out.lst\n", nullptr},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.config.find('\n'), 258u) << c.label;  // the first line, cut after 255 bytes
    config(c.config);
    writeWholeFile(path("in.lst"), kList3d);
    writeWholeFile(path(keep), "keep me\r\n");
    RunResult result = run();
    EXPECT_EQ(result.status, 0) << c.label;
    // A dropped output name leaves slot 1 failing with an empty name, and a dropped log name
    // leaves the conversion running. A dropped input removes the slot, so none of the three
    // message marks may appear for it.
    if (c.message != nullptr) {
      EXPECT_NE(result.out.find(c.message), std::string::npos) << c.label << "\n" << result.out;
    } else {
      EXPECT_EQ(result.out.find("  ! Datei #1"), std::string::npos) << c.label << "\n" << result.out;
      EXPECT_EQ(result.out.find("  ? Datei #1"), std::string::npos) << c.label << "\n" << result.out;
      EXPECT_EQ(result.out.find("  * Datei #1"), std::string::npos) << c.label << "\n" << result.out;
      EXPECT_FALSE(std::filesystem::exists(path("out.lst"))) << c.label;
    }
    EXPECT_EQ(readWholeFile(path(keep)), "keep me\r\n") << c.label;
    // The last case requires that out.lst does not exist, and the log case before it creates one.
    std::filesystem::remove(path("out.lst"));
  }
}

// Editors on Windows begin a UTF-8 file with a byte order mark.
TEST_F(RunTest, AByteOrderMarkBeforeTheFirstKeyIsSkipped) {
  // If the three bytes were taken as part of the first line, its key would not match, and slot 1
  // would have no input and be left out.
  config("\xEF\xBB\xBFNODELIST3D_1 in.lst\r\nNODELIST4D_1 out.lst\r\n");
  writeWholeFile(path("in.lst"), kList3d);
  RunResult result = run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readWholeFile(path("out.lst")), kList4dNoComments) << result.out;
}

// Names reach the console as they are; a cron mail must not carry their
// control bytes raw.
TEST_F(RunTest, ControlBytesInNamesReachTheTranscriptAsQuestionMarks) {
  // Three control bytes become three question marks, one for one, while the printable "[2J"
  // between them stays and the letters are upper-cased.
  config("NODELIST3D_1 gone\x1B[2J\x01\x7F.lst\n");
  RunResult result = run();
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("  ? Datei #1 GONE?[2J??.LST nicht gefunden.\n"), std::string::npos)
      << result.out;
  for (char byte : result.out) {
    // The cast matters where char is signed: a byte from 0x80 up would be negative and fail the
    // comparison. Line feed is the one control byte allowed, so a CR fails too.
    EXPECT_TRUE(byte == '\n' || (static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7F)) << int(byte);
  }
}

// A FIFO never hangs the run. An input list that is one has no size to
// take, which ends the run while the settings are read; a BRAX.CFG that is
// one, without a writer, reads as empty.
TEST_F(RunTest, FifosNeverHangTheRun) {
  ASSERT_EQ(testsupport::runShell("mkfifo " + testsupport::shellQuote(path("in.lst"))).status, 0);
  config("NODELIST3D_1 in.lst\nNODELIST4D_1 out.lst\n");
  RunResult result = run();
  // The error number serves as the exit status as well as appearing in the message.
  EXPECT_EQ(result.status, 162);
  EXPECT_NE(result.out.find("Runtime error 162 at 0x"), std::string::npos) << result.out;
  EXPECT_FALSE(std::filesystem::exists(path("out.lst")));

  // mkfifo fails on a name that exists, so the regular BRAX.CFG has to go first. The in.lst FIFO
  // stays, but an empty configuration no longer names it.
  std::filesystem::remove(path("BRAX.CFG"));
  ASSERT_EQ(testsupport::runShell("mkfifo " + testsupport::shellQuote(path("BRAX.CFG"))).status, 0);
  result = run();
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("  > lese Konfiguration [**.........]"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("  > Programm beendet."), std::string::npos);
}

// No config() call here: the missing file is reported, yet the run still ends normally with status
// 0.
TEST_F(RunTest, MissingConfigurationGivesAnEmptyRun) {
  RunResult result = run();
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("  ? Konfigurationsdatei BRAX.CFG nicht gefunden."), std::string::npos);
  EXPECT_NE(result.out.find("  > Programm beendet."), std::string::npos);
}

TEST_F(RunTest, LogEntriesAppendOverRuns) {
  config("LOGFILE run.log\nNODELIST3D_1 in.lst\nNODELIST4D_1 out.lst\nNODELIST3D_2 gone.lst\nNODELIST4D_2 gone.out\n");
  writeWholeFile(path("in.lst"), kList3d);
  ASSERT_EQ(run().status, 0);
  ASSERT_EQ(run().status, 0);
  std::string log = readWholeFile(path("run.log"));
  // The months are the German short forms, so Mai, Okt and Dez differ from the English ones. The
  // pattern checks only the shape of the time, as its value depends on when the test runs.
  const std::string stamp =
      " \\d\\d (Jan|Feb|Mar|Apr|Mai|Jun|Jul|Aug|Sep|Okt|Nov|Dez) \\d\\d:\\d\\d:\\d\\d BRAX ";
  const std::string first = "\r\n>" + stamp + "Start, Quorvatel v0\\.16-Win32 FREEWARE\r\n" + "\\*" + stamp +
                            "Datei #1 IN\\.LST zu 100\\.0% bearbeitet\\.\r\n" + "\\?" + stamp +
                            "Datei #2 GONE\\.LST nicht gefunden\\.\r\n" + ">" + stamp +
                            "Ende, Quorvatel v0\\.16-Win32 FREEWARE\r\n";
  const std::string second = "\r\n>" + stamp + "Start, Quorvatel v0\\.16-Win32 FREEWARE\r\n" + "\\*" + stamp +
                             "Datei #1 IN\\.LST war bereits bearbeitet\\.\r\n" + "\\?" + stamp +
                             "Datei #2 GONE\\.LST nicht gefunden\\.\r\n" + ">" + stamp +
                             "Ende, Quorvatel v0\\.16-Win32 FREEWARE\r\n";
  // regex_match has to cover the whole log, so an extra, missing or reordered line fails. The
  // second block differs in slot 1, now skipped, while the missing input of slot 2 is reported
  // again.
  EXPECT_TRUE(std::regex_match(log, std::regex(first + second))) << log;
}

// An unusable log costs only its message; the list is still converted in full.
TEST_F(RunTest, LogInMissingDirectoryFallsBackToTheNullDevice) {
  config("LOGFILE nodir/run.log\nNODELIST3D_1 in.lst\nNODELIST4D_1 out.lst\n");
  writeWholeFile(path("in.lst"), kList3d);
  RunResult result = run();
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("  ! Protokolldatei NODIR/RUN.LOG kann nicht erzeugt werden."), std::string::npos)
      << result.out;
  EXPECT_EQ(readWholeFile(path("out.lst")), kList4dNoComments);
}

}  // namespace

namespace {

// Directory iteration has no fixed order, so the names are sorted to compare with a literal list.
// Subfolders are listed by name but not entered.
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A tosser looks for its lists by the names written in BRAX.CFG: a file that
// does not exist yet is created in that spelling, an existing one is still
// found whatever its letter case, and the console and the log show the
// upper-cased name.
TEST_F(RunTest, NewFilesTakeTheSpellingOfBraxCfgExistingOnesAreFoundCaseBlind) {
  std::filesystem::create_directory(path("Nodes"));
  // Slot 1 creates a new file, slot 2 must find KEPT.LST, and slot 3 mixes both: NODES is found as
  // Nodes, while the new file inside keeps its spelling. Slot 4 has blanks around the name and
  // slot 5 a folder that does not exist.
  config(
      "NODELIST3D_1 in.lst\nNODELIST4D_1 pnt24_4d.txt\n"
      "NODELIST3D_2 in.lst\nNODELIST4D_2 kept.lst\n"
      "NODELIST3D_3 in.lst\nNODELIST4D_3 NODES/Mixed_4D.Txt\n"
      "NODELIST3D_4 in.lst\nNODELIST4D_4  spaced.lst  \n"
      "NODELIST3D_5 in.lst\nNODELIST4D_5 nodir/new.lst\n"
      "LOGFILE sysb.log\n");
  writeWholeFile(path("IN.LST"), kList3d);
  setModificationTime(path("IN.LST"), kInputSeconds, 0);
  writeWholeFile(path("KEPT.LST"), "old list\r\n");
  // An hour older than the input, so slot 2 has to be converted instead of skipped.
  setModificationTime(path("KEPT.LST"), kInputSeconds - 3600, 0);

  RunResult result = run();
  ASSERT_EQ(result.status, 0) << result.out;
  // KEPT.LST appears once and no kept.lst beside it, which shows that the existing file was
  // written and not a second one created.
  EXPECT_EQ(namesIn(folder_.path()),
            (std::vector<std::string>{"BRAX.CFG", "IN.LST", "KEPT.LST", "Nodes", "brax", "pnt24_4d.txt",
                                      "spaced.lst", "sysb.log"}));
  EXPECT_EQ(namesIn(path("Nodes")), std::vector<std::string>{"Mixed_4D.Txt"});
  for (const char* list : {"pnt24_4d.txt", "KEPT.LST", "Nodes/Mixed_4D.Txt", "spaced.lst"}) {
    EXPECT_EQ(readWholeFile(path(list)), kList4dNoComments) << list;
  }
  EXPECT_NE(result.out.find("  ! Datei #5 NODIR/NEW.LST kann nicht erzeugt werden."), std::string::npos)
      << result.out;
  std::string log = readWholeFile(path("sysb.log"));
  EXPECT_NE(log.find("BRAX Datei #1 IN.LST zu 100.0% bearbeitet.\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("BRAX Datei #5 NODIR/NEW.LST kann nicht erzeugt werden.\r\n"), std::string::npos) << log;

  // The next run finds the lists and the log it made, in their spelling.
  RunResult second = run();
  ASSERT_EQ(second.status, 0);
  EXPECT_NE(second.out.find("  * Datei #1 IN.LST war bereits bearbeitet."), std::string::npos) << second.out;
  // Still the eight names listed above: a second run that missed a file over its letter case would
  // have added another.
  EXPECT_EQ(namesIn(folder_.path()).size(), 8u);
  const std::string later = readWholeFile(path("sysb.log"));
  EXPECT_EQ(later.substr(0, log.size()), log) << "the log is appended to";
  // The search starts where the first run's log ended, so the entry must come from the second run.
  EXPECT_NE(later.find("BRAX Datei #1 IN.LST war bereits bearbeitet.\r\n", log.size()), std::string::npos);
}

}  // namespace
