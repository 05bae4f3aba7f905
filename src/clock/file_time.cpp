// The portable half of file times and the clock; the rest is the
// platform's answer.
#include "clock/file_time.h"

#include "clock/file_time_platform.h"

namespace brax {

DosFileTime getFileTime(const TextFile& file) { return os::fileDosTime(file.osFile.handle); }

DosFileTime listedFileTime(std::int64_t modified) { return os::dosTimeOfModified(modified); }

void setFileTime(const TextFile& file, DosFileTime time) { os::setFileDosTime(file.osFile.handle, time); }

os::FileStamp fileStampOf(const TextFile& file) {
  os::FileStamp state;
  if (!os::fileStamp(file.osFile.handle, &state)) state = os::FileStamp();
  return state;
}

LocalDate currentDate() {
  LocalDate date{};
  LocalTime time{};
  os::readLocalClock(&date, &time);
  return date;
}

LocalTime currentTime() {
  LocalDate date{};
  LocalTime time{};
  os::readLocalClock(&date, &time);
  return time;
}

}  // namespace brax
