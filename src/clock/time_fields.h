// Dates and times as the program keeps them: the packed DOS form of file
// times, the fields of the local clock, and the conversions between them.
// Pure: no OS call.
#pragma once

#include <cstdint>
#include <ctime>

namespace brax {

// Local date and time of a file's last write: date word in the high 16
// bits, time word in the low 16 bits, 2-second resolution; 0 is no time.
using DosFileTime = std::uint32_t;

struct LocalDate {
  std::uint16_t year;
  std::uint16_t month;
  std::uint16_t day;
  std::uint16_t dayOfWeek;  // 0 is Sunday
};
struct LocalTime {
  std::uint16_t hour;
  std::uint16_t minute;
  std::uint16_t second;
  std::uint16_t hundredths;
};

// A broken-down local date and time of day, fields counted as written
// (month 1-12, day 1-31, hour 0-23, minute 0-59, second 0-59).
struct CivilTime {
  int year;
  int month;
  int day;
  int hour;
  int minute;
  int second;
};

// Packs into the DOS form; an odd second counts as the even one below.
// 0 when the year lies outside 1980-2107 or the fields form no valid date
// and time of day.
DosFileTime packDosTime(const CivilTime& time);

// Unpacks a DOS value; false (and *time untouched) when its fields form no
// valid date and time of day, 0 among them.
bool unpackDosTime(DosFileTime value, CivilTime* time);

// The DOS value one step (2 seconds) before `time`; 0 when there is none
// (0, or the first moment of 1980).
DosFileTime earlierDosTime(DosFileTime time);

// The clock fields of a broken-down local time (std::tm as the C library
// gives it) and the nanoseconds of the same reading; hundredths are cut,
// not rounded.
LocalDate localDateOf(const std::tm& local);
LocalTime localTimeOf(const std::tm& local, long nanoseconds);

}  // namespace brax
