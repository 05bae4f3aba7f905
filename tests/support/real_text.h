// The fixed-form text of a real number in extended precision, as the x87
// unit computes it: the reference the progress figure's integer arithmetic
// is checked against (on x86, where long double is the x87's).
#pragma once

#include <cstdint>

#include "base/bounded_text.h"

namespace testsupport {

// `decimals` decimals, the half unit rounded away from zero.
brax::BoundedText realText(long double value, std::int32_t decimals);

}  // namespace testsupport
