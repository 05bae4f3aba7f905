// File times in the packed DOS form, the local clock, and the program's
// own path. None of these raises an error or touches the pending I/O code.
#pragma once

#include <cstdint>
#include <ctime>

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

// --- pure parts, shared by the platform files and the tests ---------------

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

// The clock fields of a broken-down local time (std::tm as localtime_r
// gives it) and the nanoseconds of the same reading; hundredths are cut,
// not rounded.
LocalDate localDateOf(const std::tm& local);
LocalTime localTimeOf(const std::tm& local, long nanoseconds);

// splitPath with the drive rule ("C:" starts the directory) on or off;
// splitPath passes pathsHaveDrives(), which the platform file answers.
SplitPath splitPathWith(const BoundedText& path, bool driveRule);
bool pathsHaveDrives();
