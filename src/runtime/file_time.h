// File times in the packed DOS form, the local clock, and the program's
// own path. None of these raises an error or touches the pending I/O code.
#pragma once

#include <cstdint>

#include "convert/bounded_text.h"
#include "runtime/text_file.h"

// Local date and time of a file's last write: date word in the high 16
// bits, time word in the low 16 bits, 2-second resolution; 0 is no time.
using DosFileTime = std::uint32_t;

// Last-write time of the file behind an open text file; 0 on failure or
// outside the years 1980 to 2107.
DosFileTime getFileTime(const TextFile& file);

// Sets the last-write time; an invalid value (0 among them) or a handle that
// does not allow it changes nothing, silently.
void setFileTime(const TextFile& file, DosFileTime time);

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

LocalDate currentDate();
LocalTime currentTime();

// Asked of the platform once at start-up; programPath() returns it after.
void captureProgramPath();
BoundedText programPath();

struct SplitPath {
  BoundedText directory;  // ends with the last backslash
  BoundedText name;
  BoundedText extension;  // from the last '.', the '.' included
};
SplitPath splitPath(const BoundedText& path);
