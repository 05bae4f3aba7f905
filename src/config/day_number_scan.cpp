// One directory listing per ".999" name: which day numbers are there, found
// case-blind like every other name.
#include "config/day_number_scan.h"

#include <cstring>

#include "base/ascii.h"
#include "base/error_numbers.h"
#include "os/os_file.h"

namespace brax {
namespace {

bool isDigit(char byte) { return byte >= '0' && byte <= '9'; }

struct ScanTarget {
  const BoundedText& filePart;  // the name before the day number
  bool (&present)[kHighestDayNumber + 1];
};

void noteEntry(const char* name, void* context) {
  ScanTarget& target = *static_cast<ScanTarget*>(context);
  const std::size_t stemLength = static_cast<std::size_t>(target.filePart.length());
  if (std::strlen(name) != stemLength + 3 || !equalCaseBlind(name, target.filePart.data(), stemLength))
    return;
  const char* digits = name + stemLength;
  if (!isDigit(digits[0]) || !isDigit(digits[1]) || !isDigit(digits[2])) return;
  int day = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
  if (day <= kHighestDayNumber) target.present[day] = true;
}

}  // namespace

bool scanDayNumbers(const BoundedText& stem, bool (&present)[kHighestDayNumber + 1]) {
  for (bool& mark : present) mark = false;

  // The directory part, as far as the last separator, and the file part.
  int split = stem.length();
  while (split > 0 && stem.at(split) != '\\' && stem.at(split) != '/') --split;
  BoundedText directoryName = split == 0 ? BoundedText(".") : stem.part(1, split);
  BoundedText filePart = stem.part(split + 1, BoundedText::kCapacity);

  char directory[BoundedText::kCapacity + 1];
  std::memcpy(directory, directoryName.data(), static_cast<std::size_t>(directoryName.length()));
  directory[directoryName.length()] = '\0';

  ScanTarget target{filePart, present};
  std::uint16_t code = os::listDirectory(directory, noteEntry, &target);
  // A missing directory holds no list; an unreadable one may still let
  // names be opened, so the caller tries them all.
  return code == 0 || code == kFileNotFound || code == kPathNotFound;
}

}  // namespace brax
