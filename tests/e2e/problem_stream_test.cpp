// Runs nobody watches: under cron standard output goes to /dev/null and
// only standard error reaches the sysop by mail. Every problem the console
// reports is then also one line on standard error; a good run writes
// nothing there, and where both streams are one file nothing comes twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "brax_folder.h"
#include "e2e_support.h"
#include "support/process_runner.h"
#include "support/scratch_folder.h"

namespace {

using testsupport::OutputTarget;
using testsupport::ProcessResult;
using testsupport::readWholeFile;
using testsupport::runProcess;
using testsupport::runShell;
using testsupport::shellQuote;
using testsupport::writeWholeFile;

const std::string kList3d =
    "Host,999,2:250/300,Bonn,Boss_Name,-Unpublished-,300,\r\n"
    ",1,Point_Eins,Bonn,Point_Eins,-Unpublished-,300,\r\n\x1A";

// Every problem a run can report, and one list that converts.
const char kProblems[] =
    "LOGFILE nolog/brax.log\n"
    "NODELIST3D_1 gone.lst\nNODELIST4D_1 out1.lst\n"
    "NODELIST3D_2 in.lst\nNODELIST4D_2 nodir/out2.lst\n"
    "NODELIST3D_3 in.lst\nNODELIST4D_3 out3.lst\n";
const char kProblemLines[] =
    "  ! Protokolldatei NOLOG/BRAX.LOG kann nicht erzeugt werden.\n"
    "  ? Datei #1 GONE.LST nicht gefunden.\n"
    "  ! Datei #2 NODIR/OUT2.LST kann nicht erzeugt werden.\n";

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

class ProblemStream : public testing::Test {
 protected:
  void prepare(const std::string& config) {
    writeWholeFile(folder_.file("BRAX.CFG"), config);
    writeWholeFile(folder_.file("in.lst"), kList3d);
    std::filesystem::remove(folder_.file("out3.lst"));
  }
  ProcessResult run(OutputTarget target, const std::string& outputPath = "") const {
    return runProcess("./brax", {}, folder_.path(), target, outputPath);
  }
  BraxFolder folder_;
};

// The stream cases: who watches standard output decides whether standard
// error gets the problems.
TEST_F(ProblemStream, ProblemsReachStandardErrorOnlyWhenNobodyWatchesStandardOutput) {
  struct Case {
    const char* label;
    OutputTarget target;
    const char* outputPath;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"cron: standard output thrown away", OutputTarget::file, "/dev/null", 0, kProblemLines},
      {"a pipe to another program", OutputTarget::pipe, "", 0, kProblemLines},
      {"a terminal: the sysop sees the console", OutputTarget::terminal, "", 0, ""},
      {"standard output closed: no console at all", OutputTarget::closed, "", 1,
       "No way to get the console handle\r\n"},
  };
  for (const Case& c : cases) {
    prepare(kProblems);
    ProcessResult result = run(c.target, c.outputPath);
    EXPECT_EQ(result.status, c.status) << c.label << "\n" << result.out << result.err;
    EXPECT_EQ(result.err, c.err) << c.label;
    if (c.status == 0) {
      EXPECT_NE(readWholeFile(folder_.file("out3.lst")), "<missing>") << c.label;
    }
  }
}

// `2>&1` (and a systemd unit's default) make both streams one file: each
// problem is there once, from the console's transcript.
TEST_F(ProblemStream, OneFileForBothStreamsGetsEachProblemOnce) {
  prepare(kProblems);
  ProcessResult result = runShell("./brax >both.txt 2>&1", folder_.path());
  EXPECT_EQ(result.status, 0) << result.err;
  std::string both = readWholeFile(folder_.file("both.txt"));
  EXPECT_EQ(count(both, "  ! Protokolldatei NOLOG/BRAX.LOG kann nicht erzeugt werden."), 1u) << both;
  EXPECT_EQ(count(both, "  ? Datei #1 GONE.LST nicht gefunden."), 1u) << both;
  EXPECT_EQ(count(both, "  ! Datei #2 NODIR/OUT2.LST kann nicht erzeugt werden."), 1u) << both;
  EXPECT_EQ(count(both, "  > Programm beendet."), 1u) << both;
}

// A good night sends no mail: conversions and lists converted before leave
// standard error empty.
TEST_F(ProblemStream, AGoodRunWritesNothingOnStandardError) {
  prepare("NODELIST3D_1 in.lst\nNODELIST4D_1 out1.lst\nLOGFILE brax.log\n");
  ProcessResult first = run(OutputTarget::file, "/dev/null");
  ProcessResult second = run(OutputTarget::file, "/dev/null");
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.err, "");
  EXPECT_NE(readWholeFile(folder_.file("brax.log")).find("war bereits bearbeitet."), std::string::npos);
}

// Control bytes in a name show as '?' there as on the console, so the
// line stays one line of plain text.
TEST_F(ProblemStream, ControlBytesInANameShowAsQuestionMarks) {
  prepare("NODELIST3D_1 a\x1b[2Jb.lst\nNODELIST4D_1 out1.lst\n");
  ProcessResult result = run(OutputTarget::file, "/dev/null");
  EXPECT_EQ(result.err, "  ? Datei #1 A?[2JB.LST nicht gefunden.\n");
}

// With no BRAX.CFG found, standard error names each place looked at, in
// order; the console keeps its short line.
TEST(ConfigurationNotFound, StandardErrorNamesThePlacesTried) {
  const std::string notFound = "  ? Konfigurationsdatei BRAX.CFG nicht gefunden.";
  BraxFolder folder;
  ProcessResult byPath = runProcess(folder.file("brax"), {}, "", OutputTarget::file, "/dev/null");
  EXPECT_EQ(byPath.status, 0);
  EXPECT_EQ(byPath.err, notFound + " Gesucht: " + folder.path() + "/BRAX.CFG\n");

  ProcessResult transcript = runProcess(folder.file("brax"), {}, "", OutputTarget::pipe);
  EXPECT_NE(transcript.out.find(notFound + "\n"), std::string::npos) << transcript.out;

  // Started by its bare name, brax looks beside the executable, then in the
  // system's folder.
  testsupport::ScratchFolder elsewhere("elsewhere");
  ProcessResult bare = runShell("PATH=" + shellQuote(folder.path()) + " brax >/dev/null", elsewhere.path());
  EXPECT_EQ(bare.status, 0);
  const std::string first = notFound + " Gesucht: " + folder.path() + "/BRAX.CFG, dann ";
  EXPECT_EQ(bare.err.rfind(first, 0), 0u) << bare.err;
  EXPECT_NE(bare.err.find("etc/brax/BRAX.CFG\n"), std::string::npos) << bare.err;
  EXPECT_EQ(count(bare.err, "\n"), 1u) << bare.err;
}

}  // namespace
