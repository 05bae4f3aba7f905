/*
 * Converts between packed DOS values and separate fields by shifts and masks, and copies C library
 * times into the clock structs. One validity check guards both directions: packing refuses bad
 * fields before shifting them, unpacking before the caller's struct is written. Stepping back runs
 * through unpack, borrow and pack, so it keeps the same limits.
 */
#include "clock/time_fields.h"

namespace brax {
namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;

bool isLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int daysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool isValid(const CivilTime& t) {
  // The month test must precede daysInMonth, which indexes its table by month - 1; a packed month
  // can be 0 or 13 to 15.
  return t.year >= kFirstYear && t.year <= kLastYear && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= daysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
         t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

}  // namespace

DosFileTime packDosTime(const CivilTime& time) {
  if (!isValid(time)) return 0;
  // 2024-03-15 13:45:31 gives date 0x586F (year 44) and clock 0x6DAF (31 / 2 = 15).
  auto date = static_cast<DosFileTime>(((time.year - kFirstYear) << 9) | (time.month << 5) | time.day);
  auto clock = static_cast<DosFileTime>((time.hour << 11) | (time.minute << 5) | (time.second / 2));
  return date << 16 | clock;
}

bool unpackDosTime(DosFileTime value, CivilTime* time) {
  CivilTime fields{};
  fields.year = kFirstYear + static_cast<int>(value >> 25);
  fields.month = static_cast<int>(value >> 21 & 0x0F);
  fields.day = static_cast<int>(value >> 16 & 0x1F);
  fields.hour = static_cast<int>(value >> 11 & 0x1F);
  fields.minute = static_cast<int>(value >> 5 & 0x3F);
  // Stored 30 and 31 become 60 and 62, which isValid refuses.
  fields.second = static_cast<int>(value & 0x1F) * 2;
  if (!isValid(fields)) return false;
  *time = fields;
  return true;
}

DosFileTime earlierDosTime(DosFileTime time) {
  CivilTime t{};
  if (!unpackDosTime(time, &t)) return 0;
  t.second -= 2;
  if (t.second < 0) {
    t.second += 60;
    if (--t.minute < 0) {
      t.minute = 59;
      if (--t.hour < 0) {
        t.hour = 23;
        if (--t.day < 1) {
          if (--t.month < 1) {
            t.month = 12;
            --t.year;  // before 1980 there is no DOS value: pack gives 0
          }
          // Needs the month and year already stepped back: 2024-03-01 00:00:00 becomes 2024-02-29
          // 23:59:58.
          t.day = daysInMonth(t.year, t.month);
        }
      }
    }
  }
  return packDosTime(t);
}

LocalDate localDateOf(const std::tm& local) {
  return {static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint16_t>(local.tm_mon + 1),
          static_cast<std::uint16_t>(local.tm_mday), static_cast<std::uint16_t>(local.tm_wday)};
}

LocalTime localTimeOf(const std::tm& local, long nanoseconds) {
  return {static_cast<std::uint16_t>(local.tm_hour), static_cast<std::uint16_t>(local.tm_min),
          static_cast<std::uint16_t>(local.tm_sec), static_cast<std::uint16_t>(nanoseconds / 10'000'000)};
}

}  // namespace brax
