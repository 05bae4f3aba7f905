// A DOS date-and-time value put together from its fields as they stand,
// valid or not, for tests that need values packDosTime would refuse.
#pragma once

#include "clock/file_time.h"

inline brax::DosFileTime dos(int year, int month, int day, int hour, int minute, int secondField) {
  return static_cast<brax::DosFileTime>((year - 1980) << 25 | month << 21 | day << 16 | hour << 11 |
                                        minute << 5 | secondField);
}
