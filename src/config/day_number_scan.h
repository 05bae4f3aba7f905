// A quick look at which day-number files may exist beside a ".999" name, so
// the search from 366 down need not open 367 names one by one.
#pragma once

#include "base/bounded_text.h"

namespace brax {

constexpr int kHighestDayNumber = 366;

// `stem` ends with the full stop. Marks present[d] for every d in 0..366
// whose name may exist. Returns false when no listing could be read; the
// caller then tries every day number.
bool scanDayNumbers(const BoundedText& stem, bool (&present)[kHighestDayNumber + 1]);

}  // namespace brax
