// The report that a fatal error leaves on standard output:
//   Runtime error N at 0xLLLLLLLL
//     0xLLLLLLLL
//     0xCCCCCCCC      one line per caller, innermost first
//   (empty line)
#pragma once

#include <cstdint>

#include "files/text_file.h"

namespace brax {

// Callers listed when standard output is a character device (a terminal),
// and otherwise.
constexpr std::int32_t kCharDeviceCallers = 9;
constexpr std::int32_t kMaxCallers = 257;
// One more is collected: a failed check drops the first as its location.
constexpr std::int32_t kCallerCapacity = kMaxCallers + 1;

// Where an error arose, as code offsets from the executable's load address.
struct ErrorSite {
  std::uintptr_t location = 0;
  std::int32_t callerCount = 0;
  std::uintptr_t callers[kCallerCapacity] = {};  // return locations, innermost first
};

// Exactly 8 upper-case hexadecimal digits, leading zeros kept; higher bits
// are cut.
void hexDigits8(std::uintptr_t value, char digits[8]);

// Writes the report with the text file writes, so a line the handle does
// not take in full leaves 101 pending and no later line is written. At most
// `callerLimit` callers are listed; a return location of 0 gives no line.
void writeReport(TextFile& out, std::uint16_t number, const ErrorSite& site, std::int32_t callerLimit);

}  // namespace brax
