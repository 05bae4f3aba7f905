// The checks every layer calls. Each ends the run through fatalRunError,
// whose report names the routine that called the check.
#include "base/checks.h"

#include "base/error_numbers.h"
#include "files/text_file.h"

namespace brax {

void checkIo() {
  std::uint16_t code = ioStatus();
  if (code != 0) fatalRunError(code);
}

void checkRange(std::int32_t value, std::int32_t low, std::int32_t high) {
  if (value < low || value > high) fatalRunError(kRangeCheck);
}

std::int64_t checkedAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum;
  if (addOverflows(a, b, &sum)) fatalRunError(kIntegerOverflow);
  return sum;
}

}  // namespace brax
