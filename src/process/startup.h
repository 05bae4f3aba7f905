// The frame around the run: the entry, the one way out of the process, and
// fatal errors with their report on standard output. The checks it
// implements are declared in base/checks.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/portability.h"
#include "files/text_file.h"

namespace brax {

// The report's streams, bound to standard output and standard error at
// start-up. consoleOut is the console's, bound where the console is found
// (console/console.h).
extern TextFile reportOut;
extern TextFile errorOut;

// A line of the console that reports a problem (a list not found, a file
// not creatable, no BRAX.CFG), copied to standard error for runs nobody
// watches: standard output no terminal and standard error another file
// that is no terminal either (cron mails it, systemd logs it). Elsewhere,
// and on platforms whose unattended runs keep no standard error, nothing
// is written. Control bytes show as '?', as on the console; the line ends
// with a line feed. A standard error that takes nothing changes nothing.
void copyProblemToErrorStream(std::string_view line);

// The words the program was started with, as main has them.
struct CommandLine {
  int count = 0;
  char** words = nullptr;
};

// Answers what the command line asks without a run (help, version, a
// wrong word): true, with the exit status set, when it did.
using ArgumentsAnswer = bool (*)(const CommandLine& line, std::uint8_t* status);

// The program entry: fault handlers, floating-point setting, standard
// streams, program path, then `answer` (if any) on the command line, which
// may end the process with its status before anything else; then the
// console, `body`, and haltRun(0). Without a console: its message on
// standard error and status 1. Does not return.
// brax runs the conversion in it; test programs run their own body, so
// faults, the report and the exit status behave exactly as in brax.
[[noreturn]] BRAX_NOINLINE void startUp(void (*body)(), const CommandLine& line = CommandLine(),
                                        ArgumentsAnswer answer = nullptr);

}  // namespace brax
