// What brax makes of its command line. It needs no argument: the help and
// version words answer without a run, another word beginning with '-' is
// a mistake, and every other word is ignored (a mailer may append a file
// name).
#pragma once

#include <cstdint>

#include "process/startup.h"

namespace brax {

// The usage on standard output (status 0), the version line on standard
// output (status 0), or the usage on standard error (status 2); false, with
// nothing written, when the words ask for a run. Nothing else is read or
// touched.
bool answerArguments(const CommandLine& line, std::uint8_t* status);

// "brax 0.16 (Linux x86_64)": the version and the platform it was built for.
extern const char kVersionLine[];

}  // namespace brax
