// What the start-up frame asks of the platform (startup_posix.cpp,
// startup_win32.cpp): fault conversion, the floating-point setting, finding
// callers, and ending the process.
#pragma once

#include <cstdint>

#include "process/fatal_report.h"

namespace brax::os {

// Where a converted fault goes: the frame's error path, which never
// returns.
using FaultRoute = void (*)(std::uint16_t number, const ErrorSite& site);

// Installs the conversion of processor and floating-point faults into
// error numbers, each handed to `route` on the faulting thread. Runs
// before anything else.
void installFaultHandlers(FaultRoute route);

// Called directly by the frame routine: the caller list of every later
// report ends with the return location in that routine.
void markOutermostRoutine();

// Fills site.callers with the return locations of the routines active
// below the one whose current instruction is `frameAddress`, innermost
// first, ending at the frame routine, as code offsets. Allocates nothing.
void collectCallers(std::uintptr_t frameAddress, ErrorSite& site);

// A code address as the report shows it: its offset from the executable's
// load address, which is what addr2line expects; 0 stays 0.
std::uintptr_t codeOffset(std::uintptr_t address);

// Ends the process with the exit status the platform can carry for `status`.
[[noreturn]] void endProcess(std::uint16_t status);

// Makes the signals that ask a process to stop (SIGTERM, SIGINT, SIGHUP
// where the platform has them) stop the run at its next check instead of
// killing it in the middle of a write. A signal ignored at start stays so.
void installStopSignals();

// The stop signal received so far; 0 for none.
int stopSignal();

// Ends the process as the stop signal would have.
[[noreturn]] void endBySignal(int signal);

}  // namespace brax::os
