// The portable half of the file seam: waiting out brief holders, and
// outputs replaced whole. Single opens and the rest are the platform's.
#include "os/os_file.h"

#include "base/error_numbers.h"
#include "os/os_file_platform.h"
#include "os/replacement.h"
#include "platform/stop_request.h"

namespace brax::os {
namespace {

std::uint16_t openOnceAs(const char* path, OpenMode mode, Handle* handle) {
  if (mode != OpenMode::replaceWrite) return openOnce(path, mode, handle);
  bool inPlace = false;
  std::uint16_t code = openReplacement(path, handle, &inPlace);
  return inPlace ? openOnce(path, OpenMode::createWrite, handle) : code;
}

}  // namespace

std::uint16_t openFile(const char* name, OpenMode mode, Handle* handle) {
  *handle = kNoHandle;
  char path[kPlatformNameCapacity];
  if (std::uint16_t code = platformName(name, path, sizeof path); code != 0) return code;
  for (int pause : kBriefHoldPauses) {
    std::uint16_t code = openOnceAs(path, mode, handle);
    if (code != kSharingViolation) return code;
    if (stopRequested()) break;
    pauseMilliseconds(pause);
  }
  std::uint16_t code = openOnceAs(path, mode, handle);
  return code == kSharingViolation ? std::uint16_t{kAccessDenied} : code;
}

std::uint16_t closeFile(Handle handle) {
  if (isReplacement(handle)) return finishReplacement(handle);
  releaseHandle(handle);
  return 0;
}

void discardFile(Handle handle) {
  if (isReplacement(handle)) {
    dropReplacement(handle);
  } else {
    releaseHandle(handle);
  }
}

}  // namespace brax::os
