// One directory listing per ".999" name: which day numbers are there, found
// case-blind like every other name.
#include <dirent.h>

#include <cerrno>
#include <cstring>

#include "config/day_number_scan.h"
#include "runtime/path_resolution_posix.h"

namespace {

bool isDigit(char byte) { return byte >= '0' && byte <= '9'; }

}  // namespace

bool scanDayNumbers(const BoundedText& stem, bool (&present)[kHighestDayNumber + 1]) {
  for (bool& mark : present) mark = false;

  // The directory part, as far as the last separator, and the file part.
  int split = stem.length();
  while (split > 0 && stem.at(split) != '\\' && stem.at(split) != '/') --split;
  BoundedText directoryName = split == 0 ? BoundedText(".") : stem.part(1, split);
  BoundedText filePart = stem.part(split + 1, BoundedText::kCapacity);

  char directory[os::kResolvedNameCapacity];
  char nameBytes[BoundedText::kCapacity + 1];
  std::memcpy(nameBytes, directoryName.data(), static_cast<std::size_t>(directoryName.length()));
  nameBytes[directoryName.length()] = '\0';
  os::resolveName(nameBytes, directory, sizeof directory);

  DIR* listing = opendir(directory);
  if (listing == nullptr) {
    // A missing directory holds no list; an unreadable one may still let
    // names be opened, so the caller tries them all.
    return errno == ENOENT || errno == ENOTDIR;
  }
  const std::size_t stemLength = static_cast<std::size_t>(filePart.length());
  while (const dirent* entry = readdir(listing)) {
    const char* name = entry->d_name;
    if (std::strlen(name) != stemLength + 3 || !os::equalCaseBlind(name, filePart.data(), stemLength))
      continue;
    const char* digits = name + stemLength;
    if (!isDigit(digits[0]) || !isDigit(digits[1]) || !isDigit(digits[2])) continue;
    int day = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
    if (day <= kHighestDayNumber) present[day] = true;
  }
  closedir(listing);
  return true;
}
