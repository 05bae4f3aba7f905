// The frame around the run: the entry, the one way out of the process
// (exitSequence), and fatal errors with their report on standard output.
#include "runtime/startup.h"

#include "run/run_driver.h"
#include "runtime/console.h"
#include "runtime/fatal_report.h"
#include "runtime/file_time.h"
#include "runtime/startup_platform.h"

TextFile standardInput;
TextFile reportOut;
TextFile errorOut;

namespace {

struct ExitState {
  std::uint16_t exitStatus = 0;
  std::uint16_t errorNumber = 0;
  bool errorSet = false;  // the report is written exactly when set
  ErrorSite site;
  bool exiting = false;
};

ExitState exitState;

void bindStandardStreams() {
  os::Handle input = os::standardHandle(os::StandardStream::input);
  os::Handle output = os::standardHandle(os::StandardStream::output);
  os::Handle error = os::standardHandle(os::StandardStream::error);
  setStandardHandles(input, output, error);
  bindOpenHandle(standardInput, input, FileMode::reading, nullptr, false);
  bindOpenHandle(consoleOut, output, FileMode::writing, writeBufferToHandle, true);
  bindOpenHandle(reportOut, output, FileMode::writing, writeBufferToHandle, true);
  bindOpenHandle(errorOut, error, FileMode::writing, writeBufferToHandle, true);
}

[[noreturn]] void exitSequence() {
  exitState.exiting = true;
  // Nothing is torn down. The screen is made final, and what open files
  // still buffer (the log above all) is written out, so they show what
  // happened before the end. That write-out must not change whether the
  // report is written: a code pending before it stays pending.
  presentConsole();
  std::uint16_t pending = ioStatus();
  writeOutOpenFiles();
  setIoCode(pending);
  if (exitState.errorSet) {
    std::int32_t limit = os::isCharacterDevice(reportOut.handle) ? kCharDeviceCallers : kMaxCallers;
    writeReport(reportOut, exitState.errorNumber, exitState.site, limit);
  }
  endProcess(exitState.exitStatus);
}

}  // namespace

void runFramed(void (*body)()) {
  installFaultHandlers();
  loadFloatSetting();
  markOutermostRoutine();
  bindStandardStreams();
  captureProgramPath();
  setIoCode(0);
  initConsole();
  body();
  haltRun(0);
}

void startUp() { runFramed(runConversion); }

void raiseFatalError(std::uint16_t number, const ErrorSite& site) {
  // A failure inside the exit sequence itself ends the process at once:
  // a second report could fail the same way again.
  if (exitState.exiting) endProcess(number);
  exitState.errorNumber = number;
  exitState.exitStatus = number;
  exitState.site = site;
  exitState.errorSet = true;
  exitSequence();
}

// Called by the checks (checkIo, checkRange, checkedAdd). The error arose
// where the check was called, so the routine that called the check is the
// error frame: its return location is the error location, and the caller
// list starts at its caller. Kept out of line so the frames are as counted.
void fatalRunError(std::uint16_t code) {
  static ErrorSite site;  // not on the stack: the caller list is long
  collectCallers(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)), site);
  site.location = 0;
  if (site.callerCount > 0) {
    site.location = site.callers[0];
    --site.callerCount;
    for (std::int32_t i = 0; i < site.callerCount; ++i) site.callers[i] = site.callers[i + 1];
  }
  raiseFatalError(code, site);
}

void haltRun(std::uint8_t status) {
  if (exitState.exiting) endProcess(status);
  exitState.exitStatus = status;
  exitSequence();
}

void checkRange(std::int32_t value, std::int32_t low, std::int32_t high) {
  if (value < low || value > high) fatalRunError(201);
}

std::int32_t checkedAdd(std::int32_t a, std::int32_t b) {
  std::int32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) fatalRunError(215);
  return sum;
}
