// The replacements not yet put in place, found by their new list's handle.
// Kept apart from the steps of replacing (replacement.cpp and the
// platform's file), so that the text files may ask whether a handle is such
// a replacement (os::isReplacement) on every platform.
#pragma once

#include "os/os_file.h"
#include "os/os_file_platform.h"

namespace brax::os {

struct Replacement {
  Handle created = kNoHandle;  // the new list; kNoHandle: the slot is free
  Handle old = kNoHandle;      // the old list, held while we replace it
  char path[kPlatformNameCapacity];
  char newPath[kPlatformNameCapacity];
};

constexpr int kMostReplacements = 4;  // the driver writes one list at a time

// The slot of the replacement whose new list is `handle`; nullptr when
// there is none.
Replacement* replacementOf(Handle handle);

// A free slot; nullptr when all are taken.
Replacement* freeReplacement();

}  // namespace brax::os
