// One directory listing per ".999" name: which day numbers are there, found
// case-blind like every other name, and their file times.
#include "config/day_number_scan.h"

#include <cstring>

#include "base/ascii.h"
#include "base/error_numbers.h"
#include "clock/file_time.h"
#include "os/os_file.h"

namespace brax {
namespace {

bool isDigit(char byte) { return byte >= '0' && byte <= '9'; }

struct ScanTarget {
  const BoundedText& filePart;  // the name before the day number
  DayNumberScan& scan;
};

void noteEntry(const os::ListedEntry& entry, void* context) {
  ScanTarget& target = *static_cast<ScanTarget*>(context);
  const char* name = entry.name;
  const std::size_t stemLength = static_cast<std::size_t>(target.filePart.length());
  if (std::strlen(name) != stemLength + 3 || !equalCaseBlind(name, target.filePart.data(), stemLength))
    return;
  const char* digits = name + stemLength;
  if (!isDigit(digits[0]) || !isDigit(digits[1]) || !isDigit(digits[2])) return;
  int day = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
  if (day > kHighestDayNumber) return;
  // Two spellings of one day number on a case-telling file system: the
  // later time stands for the day.
  DosFileTime time = listedFileTime(os::listedModified(entry));
  if (!target.scan.present[day] || time > target.scan.time[day]) target.scan.time[day] = time;
  target.scan.present[day] = true;
}

}  // namespace

bool scanDayNumbers(const BoundedText& stem, DayNumberScan& scan) {
  for (bool& mark : scan.present) mark = false;
  for (DosFileTime& time : scan.time) time = 0;

  // The directory part, as far as the last separator, and the file part.
  int split = stem.length();
  while (split > 0 && stem.at(split) != '\\' && stem.at(split) != '/') --split;
  BoundedText directoryName = split == 0 ? BoundedText(".") : stem.part(1, split);
  BoundedText filePart = stem.part(split + 1, BoundedText::kCapacity);

  char directory[BoundedText::kCapacity + 1];
  std::memcpy(directory, directoryName.data(), static_cast<std::size_t>(directoryName.length()));
  directory[directoryName.length()] = '\0';

  ScanTarget target{filePart, scan};
  std::uint16_t code = os::listDirectory(directory, noteEntry, &target);
  // A missing directory holds no list; an unreadable one may still let
  // names be opened, so the caller tries them all.
  return code == 0 || code == kFileNotFound || code == kPathNotFound;
}

}  // namespace brax
