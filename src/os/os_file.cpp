// The portable half of the file seam: waiting out brief holders, outputs
// replaced whole, and what a file holds. Single opens and the rest are the
// platform's.
#include "os/os_file.h"

#include <cstring>

#include "base/error_numbers.h"
#include "os/os_file_platform.h"
#include "os/replacement.h"
#include "platform/stop_request.h"

namespace brax::os {
namespace {

// A replacing file takes the place over (file.replacement.place) and gives
// it back when it is put in place or dropped.
std::uint16_t openOnceAs(Place& place, OpenMode mode, File& file) {
  if (mode != OpenMode::replaceWrite) return openOnce(place, mode, &file.handle);
  bool inPlace = false;
  std::uint16_t code = openReplacement(place, file, &inPlace);
  return inPlace ? openOnce(place, OpenMode::createWrite, &file.handle) : code;
}

struct KeptNames {
  char names[kMostKeptNames][kPlatformNameCapacity];
  const char* list[kMostKeptNames];
  int count = 0;
} kept;

void empty(File& file) {
  file.handle = kNoHandle;
  file.kind = FileType::unknown;
  file.borrowed = false;
  file.replacing = false;
  file.replacement.old = kNoHandle;
}

// The one place that keeps a borrowed handle open.
void release(File& file) {
  if (!file.borrowed) releaseHandle(file.handle);
  empty(file);
}

}  // namespace

bool waitOutBriefHolder(bool (*attempt)(void* context), void* context) {
  for (int pause : kBriefHoldPauses) {
    if (!attempt(context)) return false;
    if (stopRequested()) break;
    pauseMilliseconds(pause);
  }
  return attempt(context);
}

std::uint16_t openFile(const char* name, OpenMode mode, File& file) {
  empty(file);
  // The name is walked once; every try goes through the place it found.
  Place place;
  if (std::uint16_t code = platformName(name, place); code != 0) return code;
  std::uint16_t code = 0;
  bool held = waitOutBriefHolder([&] {
    code = openOnceAs(place, mode, file);
    return code == kSharingViolation;
  });
  if (!file.replacing) releasePlace(place);
  if (held) return kAccessDenied;
  if (code == 0) file.kind = fileType(file.handle);
  return code;
}

void keepFromSweeps(const char* name) {
  std::size_t length = std::strlen(name);
  if (kept.count == kMostKeptNames || length >= kPlatformNameCapacity) return;
  std::memcpy(kept.names[kept.count], name, length + 1);
  kept.list[kept.count] = kept.names[kept.count];
  ++kept.count;
}

const char* const* keptNames(int* count) {
  *count = kept.count;
  return kept.list;
}

void borrowHandle(Handle handle, File& file) {
  empty(file);
  file.handle = handle;
  file.borrowed = true;
  file.kind = fileType(handle);
}

std::uint16_t closeFile(File& file) {
  if (file.replacing) {
    std::uint16_t code = finishReplacement(file);
    empty(file);
    return code;
  }
  release(file);
  return 0;
}

void discardFile(File& file) {
  if (file.replacing) {
    dropReplacement(file);
    empty(file);
  } else {
    release(file);
  }
}

}  // namespace brax::os
