// The frame around the run: the entry, the one way out of the process
// (exitSequence), and fatal errors with their report on standard output
// (and standard error, for runs nobody watches).
#include "process/startup.h"

#include "base/checks.h"
#include "base/error_numbers.h"
#include "console/console.h"
#include "console/console_presenter.h"
#include "process/fatal_report.h"
#include "process/program_path.h"
#include "process/float_setting.h"
#include "process/report_streams_platform.h"
#include "process/startup_platform.h"

namespace brax {

TextFile reportOut;
TextFile errorOut;

namespace {

struct ExitState {
  std::uint16_t exitStatus = 0;
  std::uint16_t errorNumber = 0;
  bool errorSet = false;  // the report is written exactly when set
  ErrorSite site;
  bool exiting = false;
  bool completed = false;  // the run did all it had to: a stop now changes nothing
};

ExitState exitState;

void bindStandardStreams() {
  os::Handle input = os::standardHandle(os::StandardStream::input);
  os::Handle output = os::standardHandle(os::StandardStream::output);
  os::Handle error = os::standardHandle(os::StandardStream::error);
  setStandardHandles(input, output, error);
  bindOpenHandle(reportOut, output, FileMode::writing, writeBufferToHandle, true);
  bindOpenHandle(errorOut, error, FileMode::writing, writeBufferToHandle, true);
}

// The report on one stream: at most 9 callers on a character device (a
// console), all of them elsewhere.
void writeReportOn(TextFile& out) {
  std::int32_t limit = out.osFile.kind == os::FileType::character ? kCharDeviceCallers : kMaxCallers;
  writeReport(out, exitState.errorNumber, exitState.site, limit);
}

// A run under cron sends its transcript to /dev/null and keeps standard
// error for failures: the report goes there too, unless standard output is
// a terminal (someone watches it) or both streams lead to one file.
bool reportAlsoOnError() {
  return os::errorStreamIsWatched() && !os::isTerminal(reportOut.osFile.handle) &&
         !os::sameFile(reportOut.osFile.handle, errorOut.osFile.handle);
}

// Whoever watches a terminal on standard error sees the console already:
// the copy would show every problem twice there.
bool problemsAlsoOnError() { return reportAlsoOnError() && !os::isTerminal(errorOut.osFile.handle); }

[[noreturn]] void exitSequence() {
  exitState.exiting = true;
  // Nothing is torn down. The screen is made final, and what open files
  // still buffer (the log above all) is written out, so they show what
  // happened before the end; an output not yet in place is dropped before
  // that, so the old list is kept and the log finds the room it took. That
  // write-out must not change whether the report is written: a code pending
  // before it stays pending.
  presentConsole();
  std::uint16_t pending = ioStatus();
  writeOutOpenFiles();
  setIoCode(pending);
  if (exitState.errorSet) {
    writeReportOn(reportOut);
    if (reportAlsoOnError()) {
      // Standard output failing (a full disk) must not silence the copy.
      setIoCode(pending);
      writeReportOn(errorOut);
    }
  } else if (os::stopSignal() != 0 && !exitState.completed) {
    os::endBySignal(os::stopSignal());
  }
  os::endProcess(exitState.exitStatus);
}

// The error path of fatal run errors and converted faults alike.
[[noreturn]] void raiseFatalError(std::uint16_t number, const ErrorSite& site) {
  // A failure inside the exit sequence itself ends the process at once:
  // a second report could fail the same way again.
  if (exitState.exiting) os::endProcess(number);
  // A call that a stop request interrupted fails: the run ends as stopped,
  // with no report.
  if (os::stopSignal() != 0) exitSequence();
  exitState.errorNumber = number;
  exitState.exitStatus = number;
  exitState.site = site;
  exitState.errorSet = true;
  exitSequence();
}

[[noreturn]] void reportNoConsole(ConsoleSearch search) {
  writeText(errorOut, search == ConsoleSearch::noScreenBufferInfo ? "No way to get console screen buffer info"
                                                                  : "No way to get the console handle");
  checkIo();
  endLine(errorOut);
  checkIo();
  haltRun(kNoConsoleStatus);
}

}  // namespace

void copyProblemToErrorStream(std::string_view line) {
  if (!problemsAlsoOnError()) return;
  std::uint16_t pending = ioStatus();
  for (char byte : line) writeChar(errorOut, static_cast<char>(shownByte(static_cast<unsigned char>(byte))));
  writeChar(errorOut, '\n');
  writeOut(errorOut);
  ioStatus();
  setIoCode(pending);
}

void startUp(void (*body)(), const CommandLine& line, ArgumentsAnswer answer) {
  os::installFaultHandlers(raiseFatalError);
  os::installStopSignals();
  loadFloatSetting();
  os::markOutermostRoutine();
  bindStandardStreams();
  captureProgramPath();
  setIoCode(kNoError);
  std::uint8_t answered = 0;
  if (answer != nullptr && answer(line, &answered)) {
    exitState.completed = true;
    haltRun(answered);
  }
  ConsoleSearch search = initConsole();
  if (search != ConsoleSearch::found) reportNoConsole(search);
  body();
  exitState.completed = true;
  haltRun(0);
}

// The error arose where the check was called, so the routine that called
// the check is the error frame: its return location is the error location,
// and the caller list starts at its caller. Kept out of line so the frames
// are as counted.
void fatalRunError(std::uint16_t code) {
  static ErrorSite site;  // not on the stack: the caller list is long
  os::collectCallers(BRAX_RETURN_ADDRESS(), site);
  site.location = 0;
  if (site.callerCount > 0) {
    site.location = site.callers[0];
    --site.callerCount;
    for (std::int32_t i = 0; i < site.callerCount; ++i) site.callers[i] = site.callers[i + 1];
  }
  raiseFatalError(code, site);
}

void haltRun(std::uint8_t status) {
  if (exitState.exiting) os::endProcess(status);
  exitState.exitStatus = status;
  exitSequence();
}

void checkStop() {
  if (os::stopSignal() != 0 && !exitState.exiting) exitSequence();
}

}  // namespace brax
