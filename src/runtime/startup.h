// The frame around the run: the entry, the one way out of the process, and
// fatal errors with their report on standard output.
#pragma once

#include <cstdint>

#include "runtime/text_file.h"

// The standard streams, bound to the standard handles at start-up.
// consoleOut lives with the console (runtime/console.h).
extern TextFile standardInput;
extern TextFile reportOut;
extern TextFile errorOut;

// The program entry: handlers, floating-point setting, standard streams,
// program path, console, the run, then haltRun(0). Does not return.
[[noreturn]] void startUp();

// The same frame around any body: startUp() is runFramed(runConversion).
// Test programs run their own body in it, so faults, the report and the
// exit status behave exactly as in brax.
[[noreturn]] void runFramed(void (*body)());

// Ends the run with the report "Runtime error N at 0x........" on standard
// output and N as exit status. Called by the checks (checkIo, checkRange,
// checkedAdd): the error location is where the check was called.
[[noreturn, gnu::noinline]] void fatalRunError(std::uint16_t code);

// Ends the run with the given status and no report.
[[noreturn]] void haltRun(std::uint8_t status);

// fatalRunError(201) unless low <= value <= high.
[[gnu::noinline]] void checkRange(std::int32_t value, std::int32_t low, std::int32_t high);

// a + b; fatalRunError(215) when the sum leaves the signed 32-bit range.
[[gnu::noinline]] std::int32_t checkedAdd(std::int32_t a, std::int32_t b);
