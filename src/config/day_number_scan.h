// A quick look at which day-number files may exist beside a ".999" name,
// and when each was written, so the search need not open 367 names one by
// one.
#pragma once

#include "base/bounded_text.h"
#include "clock/time_fields.h"

namespace brax {

constexpr int kHighestDayNumber = 366;

// What the folder says of each day number 0..366: whether a file of that
// name may exist, and its last-write time (0 when none could be had).
struct DayNumberScan {
  bool present[kHighestDayNumber + 1];
  DosFileTime time[kHighestDayNumber + 1];
};

// `stem` ends with the full stop. Returns false when no listing could be
// read; the caller then tries every day number.
bool scanDayNumbers(const BoundedText& stem, DayNumberScan& scan);

}  // namespace brax
