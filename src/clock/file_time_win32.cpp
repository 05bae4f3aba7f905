// File times and the clock on Windows, with the calls as
// named: the zone offset in force at the moment of each conversion, the DOS
// packing of the system itself.
#include <windows.h>

#include "clock/file_time_platform.h"

namespace brax::os {
namespace {

// The DOS form holds local times from 1980-01-01 up to 2108-01-01, here in
// the units of a FILETIME (100 ns since 1601-01-01). Some implementations
// of FileTimeToDosDateTime clamp what lies outside instead of failing.
constexpr ULONGLONG kFirstDosTime = 119600064000000000ULL;
constexpr ULONGLONG kEndOfDosTimes = 159992928000000000ULL;

bool withinDosYears(const FILETIME& local) {
  ULONGLONG value = static_cast<ULONGLONG>(local.dwHighDateTime) << 32 | local.dwLowDateTime;
  return value >= kFirstDosTime && value < kEndOfDosTimes;
}

// A last-write time in the DOS form of the local time.
DosFileTime dosTimeOf(const FILETIME& written) {
  FILETIME local;
  WORD date = 0;
  WORD time = 0;
  if (!FileTimeToLocalFileTime(&written, &local) || !withinDosYears(local) ||
      !FileTimeToDosDateTime(&local, &date, &time)) {
    return 0;
  }
  return static_cast<DosFileTime>(date) << 16 | time;
}

}  // namespace

DosFileTime fileDosTime(Handle handle) {
  FILETIME written;
  if (!GetFileTime(reinterpret_cast<HANDLE>(handle), nullptr, nullptr, &written)) return 0;
  return dosTimeOf(written);
}

DosFileTime dosTimeOfModified(std::int64_t modified) {
  if (modified == 0) return 0;
  FILETIME written;
  written.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(modified) & 0xFFFFFFFFu);
  written.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(modified) >> 32);
  return dosTimeOf(written);
}

void setFileDosTime(Handle handle, DosFileTime time) {
  // DosDateTimeToFileTime takes some field values that form no date (day 0
  // among them); only a real date and time of day is ever set.
  CivilTime fields{};
  if (!unpackDosTime(time, &fields)) return;
  FILETIME local;
  FILETIME written;
  if (!DosDateTimeToFileTime(static_cast<WORD>(time >> 16), static_cast<WORD>(time & 0xFFFF), &local) ||
      !LocalFileTimeToFileTime(&local, &written)) {
    return;
  }
  SetFileTime(reinterpret_cast<HANDLE>(handle), nullptr, nullptr, &written);
}

void readLocalClock(LocalDate* date, LocalTime* time) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  *date = {now.wYear, now.wMonth, now.wDay, now.wDayOfWeek};
  *time = {now.wHour, now.wMinute, now.wSecond, static_cast<std::uint16_t>(now.wMilliseconds / 10)};
}

}  // namespace brax::os
