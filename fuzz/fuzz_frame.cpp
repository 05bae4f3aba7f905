// The checks and the ways out of a run, as the fuzz targets need them. In
// brax they end the process through the start-up frame with a report and an
// exit status that libFuzzer would not see; here every fatal error on a path
// the targets drive is a finding, so it aborts with the error number.
#include <cstdio>
#include <cstdlib>

#include "base/checks.h"
#include "base/error_numbers.h"
#include "base/portability.h"
#include "runtime/text_file.h"

namespace brax {

void fatalRunError(std::uint16_t code) {
  std::fprintf(stderr, "fuzz: fatal run error %u where none may arise\n", static_cast<unsigned>(code));
  std::abort();
}

void haltRun(std::uint8_t status) {
  std::fprintf(stderr, "fuzz: the run was halted with status %u\n", static_cast<unsigned>(status));
  std::abort();
}

void checkIo() {
  std::uint16_t code = ioStatus();
  if (code != 0) fatalRunError(code);
}

// No stop signals are installed in the fuzz targets.
void checkStop() {}

void checkRange(std::int32_t value, std::int32_t low, std::int32_t high) {
  if (value < low || value > high) fatalRunError(kRangeCheck);
}

std::int32_t checkedAdd(std::int32_t a, std::int32_t b) {
  std::int32_t sum;
  if (addOverflows(a, b, &sum)) fatalRunError(kIntegerOverflow);
  return sum;
}

}  // namespace brax
