// The checks every layer may call, and the two ways out of a run. They
// depend on nothing: the runtime implements them (process/run_checks.cpp,
// and the start-up frame for the ways out).
#pragma once

#include <cstdint>

#include "base/portability.h"

namespace brax {

// Ends the run with the report "Runtime error N at 0x........" on standard
// output and N as exit status. Called by the checks below: the error
// location is where the check was called.
[[noreturn]] BRAX_NOINLINE void fatalRunError(std::uint16_t code);

// Ends the run with the given status and no report.
[[noreturn]] void haltRun(std::uint8_t status);

// Ends the run through fatalRunError when an I/O code is pending (and
// clears it); otherwise does nothing. Follows every checked file operation.
BRAX_NOINLINE void checkIo();

// Ends the run when a stop was asked for (SIGTERM, SIGINT, SIGHUP): what
// the files buffer is written out, an output not yet in place stays out,
// and the process ends as the signal would have ended it. Called between
// lines and between lists.
void checkStop();

// fatalRunError(kRangeCheck) unless low <= value <= high.
BRAX_NOINLINE void checkRange(std::int32_t value, std::int32_t low, std::int32_t high);

// a + b; fatalRunError(kIntegerOverflow) when the sum leaves the signed
// 64-bit range.
BRAX_NOINLINE std::int64_t checkedAdd(std::int64_t a, std::int64_t b);

}  // namespace brax
