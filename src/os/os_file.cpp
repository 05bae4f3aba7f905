// The portable half of the file seam: waiting out brief holders, outputs
// replaced whole, and what a file holds. Single opens and the rest are the
// platform's.
#include "os/os_file.h"

#include <cstring>

#include "base/checks.h"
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
  return inPlace ? openInPlace(place, file) : code;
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
  file.replacement.copyInPlace = false;
  file.leftCut = false;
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
  // A list written in place through a private file needs its place no
  // more: every later step goes through the handles it holds.
  if (!file.replacing || file.replacement.copyInPlace) releasePlace(place);
  // A stop that ended the wait is why the file was not had: the run ends
  // as stopped there, rather than report the file missing or refused.
  // Nothing of this open is held yet.
  if (held && stopRequested()) checkStop();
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
    bool cut = false;
    std::uint16_t code = finishReplacement(file, &cut);
    empty(file);
    file.leftCut = cut;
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
