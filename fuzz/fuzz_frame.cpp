// The ways out of a run, as the fuzz targets need them (the checks
// themselves are the program's own). In brax they end the process through
// the start-up frame with a report and an exit status that libFuzzer would
// not see; here every fatal error on a path the targets drive is a finding,
// so it aborts with the error number.
#include <cstdio>
#include <cstdlib>

#include "base/checks.h"

namespace brax {

void fatalRunError(std::uint16_t code) {
  std::fprintf(stderr, "fuzz: fatal run error %u where none may arise\n", static_cast<unsigned>(code));
  std::abort();
}

void haltRun(std::uint8_t status) {
  std::fprintf(stderr, "fuzz: the run was halted with status %u\n", static_cast<unsigned>(status));
  std::abort();
}

// No stop signals are installed in the fuzz targets.
void checkStop() {}

}  // namespace brax
