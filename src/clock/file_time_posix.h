// POSIX-only helpers behind file_time_posix.cpp, open to the tests.
#pragma once

#include <cstdint>

#include "base/bounded_text.h"
#include "clock/time_fields.h"

namespace brax {

// Seconds since 1970 of the fields read as UTC (no zone applied).
std::int64_t secondsAsUtc(const CivilTime& fields);

}  // namespace brax
