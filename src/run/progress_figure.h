// The figure of the progress line as text, "99.6": the percentage computed
// and rounded to one decimal as the x87 unit does it in extended precision
// (64-bit significands, round to nearest), on every processor. ARM has no
// such unit (its long double has 53 or 113 bits), and a figure that lies
// exactly on a rounding point, such as 79 bytes of 80, would round the
// other way there.
#pragma once

#include <cstdint>

#include "base/bounded_text.h"

namespace brax {

// bytesRead / inputSize * 100 with one decimal, half a unit away from
// zero; "100.0" for an empty list. Counts are not negative.
BoundedText progressFigure(std::int64_t bytesRead, std::int64_t inputSize);

}  // namespace brax
