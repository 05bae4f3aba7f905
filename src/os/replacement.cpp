#include "os/replacement.h"

#include <cstring>

#include "base/error_numbers.h"
#include "os/os_file_platform.h"
#include "os/replacement_platform.h"

namespace brax::os {
namespace {

// How many names a new list tries before the run gives up on it.
constexpr int kMostNameTries = 16;

constexpr char kBesideMark[] = ".brax-new-";
// Without its terminating zero the mark is 10 bytes; with 16 digits that makes the 26 by which
// createBeside judges whether the long form fits.
constexpr std::size_t kMarkLength = sizeof kBesideMark - 1;
constexpr std::size_t kDigitCount = 16;
static_assert(kMarkLength + kDigitCount == kBesideSuffixLength);

bool isLowerHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// ".brax-new-" and 16 digits, and nothing after them.
bool isMarkAndDigits(const char* text) {
  if (std::strncmp(text, kBesideMark, kMarkLength) != 0) return false;
  const char* digits = text + kMarkLength;
  for (std::size_t i = 0; i < kDigitCount; ++i) {
    if (!isLowerHexDigit(digits[i])) return false;
  }
  return digits[kDigitCount] == '\0';
}

std::uint64_t uniqueNumber(int attempt) {
  static std::uint64_t counter = 0;
  // Within one loop of tries the number changes even if the clock does not: counter and attempt
  // each grow by one, so it moves by 2.
  return processAndTime() * 0x9E3779B97F4A7C15ULL + ++counter + static_cast<std::uint64_t>(attempt);
}

}  // namespace

std::uint16_t createUnderNewName(Handle folder, const char* path, std::size_t longKept, std::size_t shortKept,
                                 bool shortForm, char* newPath, std::size_t capacity, Handle* created,
                                 bool* refused) {
  *created = kNoHandle;
  *refused = false;
  for (int attempt = 0; attempt < kMostNameTries; ++attempt) {
    if (!besideName(path, shortForm ? shortKept : longKept, uniqueNumber(attempt), newPath, capacity)) {
      *refused = true;
      return 0;
    }
    std::uint16_t code = 0;
    switch (createNewFile(folder, newPath, created, &code)) {
      case NewFile::created:
        return 0;
      case NewFile::nameTaken:
        continue;
      case NewFile::nameTooLong:
        if (!shortForm) {
          shortForm = true;
          continue;
        }
        *refused = true;
        return 0;
      case NewFile::refused:
        *refused = true;
        return 0;
      case NewFile::failed:
        return code;
    }
  }
  return kAccessDenied;  // every name taken
}

std::uint16_t openReplacement(Place& place, File& file, bool* inPlace) {
  file.handle = kNoHandle;
  file.replacing = false;
  *inPlace = false;
  Replacement& state = file.replacement;

  // The old list is held like any file we write: a program that holds it
  // keeps us out, and another run sees it held while we replace it.
  Handle old = kNoHandle;
  ReplaceWay way = ReplaceWay::beside;
  std::uint16_t code = holdOldList(place, &old, &way);
  if (code != 0) return code;
  if (way == ReplaceWay::inPlace) {
    *inPlace = true;
    return 0;
  }

  Handle created = kNoHandle;
  bool refused = false;
  code = createBeside(place, old, state.newPath, sizeof state.newPath, &created, &refused);
  if (code != 0 || refused) {
    releaseHandle(old);
    *inPlace = refused;
    return code;
  }
  // A new list that cannot carry the old one's owner, bits and attributes
  // would change who may read it: such a list is written in place.
  if (!takeOverLooks(old, created)) {
    removeBeside(created, state.newPath, old, place);
    *inPlace = true;
    return 0;
  }
  state.place = place;
  state.old = old;
  file.handle = created;
  file.replacing = true;
  return 0;
}

std::uint16_t openInPlace(Place& place, File& file) {
  file.handle = kNoHandle;
  file.replacing = false;
  // Where no private file can be made (and on a platform that makes none)
  // the list is written directly, as ever.
  Handle copy = createPrivateFile(place);
  if (copy == kNoHandle) return openOnce(place, OpenMode::createWrite, &file.handle);
  Handle list = kNoHandle;
  std::uint16_t code = openOnce(place, OpenMode::keepWrite, &list);
  // A device or a FIFO is written as it goes: a reader may be waiting for
  // the bytes, and there is nothing in it to keep. A list not there yet
  // has nothing to keep either.
  if (code != 0 || fileType(list) != FileType::disk) {
    releaseHandle(copy);
    if (code == kFileNotFound) return openOnce(place, OpenMode::createWrite, &file.handle);
    file.handle = list;
    return code;
  }
  file.handle = copy;
  file.replacing = true;
  file.replacement.old = list;
  file.replacement.copyInPlace = true;
  return 0;
}

std::uint16_t finishReplacement(File& file, bool* cut) {
  *cut = false;
  if (!file.replacing) return 0;
  file.replacing = false;
  if (file.replacement.copyInPlace) {
    std::uint16_t code = copyIntoPlace(file.handle, file.replacement.old, cut);
    releaseHandle(file.handle);
    releaseHandle(file.replacement.old);
    return code;
  }
  std::uint16_t code =
      putInPlace(file.handle, file.replacement.newPath, file.replacement.old, file.replacement.place);
  releasePlace(file.replacement.place);
  return code;
}

void dropReplacement(File& file) {
  if (!file.replacing) return;
  file.replacing = false;
  if (file.replacement.copyInPlace) {
    // The private file has no name (or lost it when it was made): closing
    // it is all.
    releaseHandle(file.handle);
    releaseHandle(file.replacement.old);
    return;
  }
  removeBeside(file.handle, file.replacement.newPath, file.replacement.old, file.replacement.place);
  releasePlace(file.replacement.place);
}

bool besideName(const char* path, std::size_t kept, std::uint64_t unique, char* out, std::size_t capacity) {
  static constexpr char kDigits[] = "0123456789abcdef";
  if (kept + kBesideSuffixLength + 1 > capacity) return false;
  std::memcpy(out, path, kept);
  std::memcpy(out + kept, kBesideMark, kMarkLength);
  char* digits = out + kept + kMarkLength;
  for (std::size_t i = 0; i < kDigitCount; ++i)
    digits[i] = kDigits[(unique >> (4 * (kDigitCount - 1 - i))) & 15];
  digits[kDigitCount] = '\0';
  return true;
}

bool isBesideNameOf(const char* candidate, const char* fileName) {
  std::size_t length = std::strlen(fileName);
  // The short form carries no list name, so it matches whichever fileName is asked about.
  return isMarkAndDigits(candidate) ||
         (std::strncmp(candidate, fileName, length) == 0 && isMarkAndDigits(candidate + length));
}

}  // namespace brax::os
