// The main sequence: banner, settings, log, the nine slots, the end.
#pragma once

#include "base/portability.h"

namespace brax {

// Kept out of line, so a fatal report always shows the start-up frame as
// its caller, however the build optimises.
BRAX_NOINLINE void runConversion();

}  // namespace brax
