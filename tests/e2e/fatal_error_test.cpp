// How runs end: the fault probe runs each failure inside the same start-up
// frame as brax; brax itself runs into failing checked writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "brax_folder.h"
#include "e2e_support.h"
#include "support/process_runner.h"
#include "support/scratch_folder.h"
#include "support/set_up_or_fail.h"

namespace {

using testsupport::OutputTarget;
using testsupport::ProcessResult;
using testsupport::runProcess;
using testsupport::writeWholeFile;

const std::string kProbe = e2e::targetProgram("tests/fault_probe");

// The processor the probe was built for (the ELF header's e_machine).
enum class Machine { x86_64, i386, aarch64, arm, other };
Machine probeMachine() {
  std::ifstream file(kProbe, std::ios::binary);
  unsigned char header[20] = {};
  file.read(reinterpret_cast<char*>(header), sizeof header);
  switch (header[18] | header[19] << 8) {
    case 62: return Machine::x86_64;
    case 3: return Machine::i386;
    case 183: return Machine::aarch64;
    case 40: return Machine::arm;
    default: return Machine::other;
  }
}
const Machine kMachine = probeMachine();
const bool kX86 = kMachine == Machine::x86_64 || kMachine == Machine::i386;

// Floating-point faults trap on x86 (the x87 setting). ARM keeps the IEEE
// default, every exception masked, since most ARM cores cannot trap them.
// A cross-built ARM tree runs under qemu-user (scripts/test-cross.sh); an
// i386 one on the processor itself.
bool floatFaultsTrap() { return kX86; }
bool emulated() { return !kX86; }

// The addr2line that reads the probe's processor.
std::string addr2line() {
  switch (kMachine) {
    case Machine::aarch64: return "aarch64-linux-gnu-addr2line";
    case Machine::arm: return "arm-linux-gnueabihf-addr2line";
    default: return "addr2line";
  }
}

struct Report {
  std::string problem;  // empty when the text is one well-formed report
  unsigned number = 0;
  std::string location;
  std::vector<std::string> callers;
};

// Reads `text` as exactly one report: the number line, the location line,
// caller lines, an empty line, every line ended by CR LF.
Report parseReport(const std::string& text) {
  Report report;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      report.problem = "text after the last CR LF";
      return report;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  static const std::regex first("Runtime error ([1-9][0-9]*) at 0x([0-9A-F]{8})");
  static const std::regex location("  0x([0-9A-F]{8})");
  std::smatch match;
  if (lines.size() < 3 || !std::regex_match(lines[0], match, first)) {
    report.problem = "no first line";
    return report;
  }
  report.number = static_cast<unsigned>(std::stoul(match[1]));
  report.location = match[2];
  if (lines[1] != "  0x" + report.location) report.problem = "second line differs";
  for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
    if (!std::regex_match(lines[i], match, location)) report.problem = "bad caller line " + lines[i];
    report.callers.push_back(match[1]);
  }
  if (!lines.back().empty()) report.problem = "no closing empty line";
  return report;
}

// The function addr2line names for an offset in the probe; empty without
// addr2line.
std::string functionAt(const std::string& offset) {
  std::string command = addr2line() + " -f -C -e '" + kProbe + "' 0x" + offset + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  char line[512] = {};
  if (fgets(line, sizeof line, pipe) == nullptr) line[0] = '\0';
  pclose(pipe);
  return line;
}

bool haveAddr2line() { return std::system((addr2line() + " --version >/dev/null 2>&1").c_str()) == 0; }

ProcessResult probe(const std::string& name, OutputTarget target = OutputTarget::pipe,
                    const std::string& outputPath = "") {
  return runProcess(kProbe, {name}, ".", target, outputPath);
}

TEST(FaultTable, EachFailureEndsWithItsNumber) {
  enum Where { everywhere, floatTraps, noFloatTraps, x86 };
  struct Row {
    const char* probeCase;
    int status;
    unsigned reported;  // 0: nothing on standard output
    Where where = everywhere;
  };
  const bool traps = floatFaultsTrap();
  const Row rows[] = {
      {"float-divide", 200, 200, floatTraps},
      {"float-invalid", 207, 207, floatTraps},
      {"float-overflow", 205, 205, floatTraps},
      // Without the traps the masked results come out and the run goes on.
      {"float-divide", 0, 0, noFloatTraps},
      {"integer-divide", 200, 200, x86},  // ARM divides by zero without a fault
      {"access", 216, 216},
      {"stack-overflow", 202, 202},
      {"illegal", 217, 217},
      {"int3", 217, 217, x86},
      {"range", 201, 201},
      {"add-overflow", 215, 215},
      {"io-2", 2, 2},
      {"io-300", 255, 300},  // the report keeps the number, the status is cut to 255
      // Masked floating-point kinds and passing checks do not stop the run.
      {"float-quiet", 0, 0},
      {"completes", 0, 0},
      // Signals sent by a process are not faults: their default action.
      {"sent-segv", 128 + 11, 0},
      {"sent-trap", 128 + 5, 0},
  };
  for (const Row& row : rows) {
    if ((row.where == floatTraps && !traps) || (row.where == noFloatTraps && traps) || (row.where == x86 && !kX86)) {
      continue;
    }
    SCOPED_TRACE(row.probeCase);
    ProcessResult run = probe(row.probeCase);
    EXPECT_EQ(run.status, row.status);
    if (row.reported == 0) {
      EXPECT_EQ(run.out, "");
      // qemu-user says on standard error that a signal ended its program.
      if (!emulated()) {
        EXPECT_EQ(run.err, "");
      }
      continue;
    }
    // Standard output is a pipe, standard error another: the report on both.
    EXPECT_EQ(run.err, run.out);
    Report report = parseReport(run.out);
    EXPECT_EQ(report.problem, "") << run.out;
    EXPECT_EQ(report.number, row.reported);
    EXPECT_LE(report.callers.size(), 257u);
  }
}

TEST(FaultReport, AnIoCodeGivesTheReportLine) {
  ProcessResult run = probe("io-2");
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(std::regex_match(run.out.substr(0, 29), std::regex("Runtime error 2 at 0x[0-9A-F]{8}")))
      << run.out;
}

TEST(FaultReport, CallerListEndsAtTheFrameRoutine) {
  // A check fails in a routine called twenty routines deep: the error
  // location lies in that routine, then come twenty return locations,
  // perhaps the case's own routine, and the frame routine; nothing of main
  // or the C library.
  ProcessResult run = probe("deep-range");
  Report check = parseReport(run.out);
  ASSERT_EQ(check.problem, "") << run.out;
  EXPECT_GE(check.callers.size(), 21u);
  EXPECT_LE(check.callers.size(), 22u);

  // A fault at the same depth has the same chain of callers (the case's
  // own routine, when it is not optimised away, differs).
  ProcessResult fault = probe("deep-access");
  Report access = parseReport(fault.out);
  ASSERT_EQ(access.problem, "") << fault.out;
  ASSERT_EQ(access.callers.size(), check.callers.size());
  EXPECT_TRUE(std::equal(check.callers.begin(), check.callers.begin() + 20, access.callers.begin()));
  EXPECT_EQ(access.callers.back(), check.callers.back());
  EXPECT_NE(access.location, check.location);
}

TEST(FaultReport, NineCallersOnATerminalAndAtMost257Otherwise) {
  ProcessResult terminal = probe("deep-range", OutputTarget::terminal);
  EXPECT_EQ(terminal.status, 201);
  std::size_t begin = terminal.out.find("Runtime error");
  ASSERT_NE(begin, std::string::npos) << terminal.out;
  Report report = parseReport(terminal.out.substr(begin));
  EXPECT_EQ(report.problem, "") << terminal.out;
  EXPECT_EQ(report.callers.size(), 9u);

  ProcessResult overflow = probe("stack-overflow");
  Report deep = parseReport(overflow.out);
  EXPECT_EQ(deep.problem, "");
  // 32-bit ARM's unwind tables describe a routine after its prologue only,
  // and the overflow strikes in the prologue: no caller can be found there.
  EXPECT_EQ(deep.callers.size(), kMachine == Machine::arm ? 0u : 257u);
}

TEST(FaultReport, OffsetsNameTheCodeForAddr2line) {
  if (!haveAddr2line()) BRAX_CANNOT_SET_UP("addr2line is not installed");
  if (floatFaultsTrap()) {
    Report divide = parseReport(probe("float-divide").out);
    ASSERT_EQ(divide.problem, "");
    EXPECT_NE(functionAt(divide.location).find("floatDivide"), std::string::npos)
        << "the x87 instruction that failed, not the one that trapped";
  }
  Report access = parseReport(probe("deep-access").out);
  ASSERT_EQ(access.problem, "");
  EXPECT_NE(functionAt(access.location).find("accessViolation"), std::string::npos);
  EXPECT_NE(functionAt(access.callers.front()).find("nest"), std::string::npos);
  EXPECT_NE(functionAt(access.callers.back()).find("startUp"), std::string::npos);
  Report range = parseReport(probe("range").out);
  ASSERT_EQ(range.problem, "");
  EXPECT_NE(functionAt(range.location).find("rangeFails"), std::string::npos)
      << "a failed check is located where the check was called";
}

TEST(FaultReport, UnwritableStandardOutputStillEndsWithTheNumber) {
  // The first report line is not taken: 101 becomes pending, nothing more
  // is tried, and the status stays the error number.
  EXPECT_EQ(probe("range", OutputTarget::file, "/dev/full").status, 201);
  EXPECT_EQ(probe("stack-overflow", OutputTarget::file, "/dev/full").status, 202);
  EXPECT_EQ(probe("completes", OutputTarget::file, "/dev/full").status, 0);
}

// Under cron the transcript goes to /dev/null and standard error is mailed:
// the report goes to standard error as well, unless standard output is a
// terminal or both are one file.
TEST(FaultReport, ACopyGoesToStandardErrorWhenStandardOutputIsNoTerminal) {
  struct Case {
    const char* label;
    ProcessResult run;
    bool copied;
  };
  testsupport::ScratchFolder folder("cron");
  const std::string both = folder / "both.txt";
  const Case cases[] = {
      {"standard output thrown away", probe("deep-range", OutputTarget::file, "/dev/null"), true},
      {"standard output on a full disk", probe("deep-range", OutputTarget::file, "/dev/full"), true},
      {"standard output a terminal", probe("deep-range", OutputTarget::terminal), false},
      {"both streams one file",
       testsupport::runShell("exec " + testsupport::shellQuote(kProbe) + " deep-range >" +
                             testsupport::shellQuote(both) + " 2>&1"),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.run.status, 201);
    if (!c.copied) {
      EXPECT_EQ(c.run.err, "");
      continue;
    }
    Report copy = parseReport(c.run.err);
    EXPECT_EQ(copy.problem, "") << c.run.err;
    EXPECT_EQ(copy.number, 201u);
    EXPECT_GE(copy.callers.size(), 21u) << "all callers: standard error is no terminal here";
  }
  Report once = parseReport(testsupport::readWholeFile(both));
  EXPECT_EQ(once.problem, "") << "one report, not two";
  EXPECT_EQ(once.number, 201u);
}

TEST(FaultReport, NoStandardOutputAtAllEndsWithStatusOne) {
  // No terminal and no standard output: the console cannot be had, which
  // ends the run with status 1 before the body runs.
  ProcessResult run = probe("range", OutputTarget::closed);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "No way to get the console handle\r\n");
}

// The report is the last thing on standard output; the console text of the
// run comes before it.
Report reportAtEnd(const std::string& out) {
  std::size_t begin = out.find("Runtime error ");
  if (begin == std::string::npos) return Report{"no report", 0, "", {}};
  return parseReport(out.substr(begin));
}

TEST(BraxEnd, LogOnAFullDeviceEndsWith101) {
  BraxFolder folder;
  writeWholeFile(folder.file("BRAX.CFG"), "LOGFILE /dev/full\n");
  ProcessResult result = folder.run();
  EXPECT_EQ(result.status, 101);
  Report report = reportAtEnd(result.out);
  EXPECT_EQ(report.problem, "") << result.out;
  EXPECT_EQ(report.number, 101u);
  EXPECT_GE(report.callers.size(), 1u);
  EXPECT_EQ(result.err, result.out.substr(result.out.find("Runtime error ")));
}

TEST(BraxEnd, OutputListOnAFullDeviceEndsWith101AndTheLogKeepsWhatWentBefore) {
  BraxFolder folder;
  writeWholeFile(folder.file("BRAX.CFG"), "LOGFILE brax.log\nNODELIST3D_1 in.lst\nNODELIST4D_1 /dev/full\n");
  writeWholeFile(folder.file("in.lst"),
                 "Host,999,2:250/300,Bonn,Boss,-Unpublished-,300,\r\n,1,P,B,P,-U-,300,\r\n");
  ProcessResult result = folder.run();
  EXPECT_EQ(result.status, 101);
  Report report = reportAtEnd(result.out);
  EXPECT_EQ(report.problem, "") << result.out;
  EXPECT_EQ(report.number, 101u);
  EXPECT_EQ(result.err, result.out.substr(result.out.find("Runtime error ")));
  // The log's entries were still in its buffer; the end wrote them out.
  EXPECT_NE(testsupport::readWholeFile(folder.file("brax.log")).find("Start, "), std::string::npos);
}

TEST(BraxEnd, CompletedRunEndsWithZeroAndNoReport) {
  BraxFolder folder;
  writeWholeFile(folder.file("BRAX.CFG"), "NODELIST3D_1 in.lst\nNODELIST4D_1 out.lst\n");
  writeWholeFile(folder.file("in.lst"), "Host,999,2:250/300,Bonn,Boss,-Unpublished-,300,\r\n");
  ProcessResult result = folder.run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.find("Runtime error"), std::string::npos) << result.out;
  EXPECT_EQ(result.err, "");
}

}  // namespace
