// File times and the clock on POSIX.
//
// File times use the local offset in force now (tm_gmtoff of the present
// moment), applied alike to every time whatever its season: UTC + offset,
// broken down as if it were UTC. Setting goes back the same way, so a value
// that was set is read back unchanged across daylight saving, and times in
// the skipped or repeated hour of a change need no guessing.
#include "clock/file_time_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>

#include "platform/descriptor_posix.h"
#include "clock/file_time_platform.h"

namespace brax {
namespace {

// Seconds east of UTC in force now; false when the zone cannot be read.
bool offsetNow(std::int64_t* offset) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return false;
  *offset = local.tm_gmtoff;
  return true;
}

// Times are taken only from and given only to regular files: a device's
// times belong to the whole system (touching /dev/null would change it for
// every user), and Windows refuses them too.
bool isRegularFile(int descriptor, struct stat* status) {
  return os::uninterrupted([&] { return fstat(descriptor, status); }) == 0 && S_ISREG(status->st_mode);
}

// UTC seconds a little beyond 1980-2107 on either side, wider than any zone
// offset: keeps the sum with the offset far from overflow.
constexpr std::int64_t kEarliestSeconds = 315532800 - 3 * 86400;  // 1980-01-01 less 3 days
constexpr std::int64_t kLatestSeconds = 4354819200 + 3 * 86400;   // 2108-01-01 and 3 days

// Whole UTC seconds in the DOS form of the local time.
DosFileTime dosTimeOfSeconds(std::int64_t utc) {
  std::int64_t offset = 0;
  if (utc < kEarliestSeconds || utc > kLatestSeconds || !offsetNow(&offset)) return 0;
  std::time_t local = static_cast<std::time_t>(utc + offset);
  std::tm fields{};
  if (gmtime_r(&local, &fields) == nullptr) return 0;
  return packDosTime({fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                      fields.tm_sec});
}

}  // namespace

DosFileTime os::fileDosTime(Handle handle) {
  struct stat status {};
  if (!isRegularFile(static_cast<int>(handle), &status)) return 0;
  return dosTimeOfSeconds(status.st_mtim.tv_sec);  // whole seconds: the fraction is dropped here
}

DosFileTime os::dosTimeOfModified(std::int64_t modified) {
  if (modified == 0) return 0;
  // Nanoseconds to whole seconds, rounded down as the file's own time is.
  std::int64_t seconds = modified / 1'000'000'000;
  if (modified % 1'000'000'000 < 0) --seconds;
  return dosTimeOfSeconds(seconds);
}

void os::setFileDosTime(Handle handle, DosFileTime time) {
  CivilTime local{};
  struct stat status {};
  std::int64_t offset = 0;
  if (!unpackDosTime(time, &local) || !isRegularFile(static_cast<int>(handle), &status) ||
      !offsetNow(&offset)) {
    return;
  }
  std::timespec times[2]{};
  times[0].tv_nsec = UTIME_OMIT;  // the access time stays as it is
  times[1].tv_sec = static_cast<std::time_t>(secondsAsUtc(local) - offset);
  uninterrupted([&] { return futimens(static_cast<int>(handle), times); });
}

void os::readLocalClock(LocalDate* date, LocalTime* time) {
  std::timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  *date = localDateOf(local);
  *time = localTimeOf(local, now.tv_nsec);
}

std::int64_t secondsAsUtc(const CivilTime& fields) {
  std::tm broken{};
  broken.tm_year = fields.year - 1900;
  broken.tm_mon = fields.month - 1;
  broken.tm_mday = fields.day;
  broken.tm_hour = fields.hour;
  broken.tm_min = fields.minute;
  broken.tm_sec = fields.second;
  return timegm(&broken);
}

}  // namespace brax
