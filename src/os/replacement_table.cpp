/*
 * Finds a pending replacement by its new list's handle, or a free slot, by scanning a small fixed
 * array.
 */
#include "os/replacement_table.h"

#include "os/replacement.h"

namespace brax::os {
namespace {

struct ReplacementTable {
  Replacement slots[kMostReplacements];
} replacements;

}  // namespace

Replacement* replacementOf(Handle handle) {
  // Free slots hold kNoHandle in created, so without this check looking it up would return a free
  // slot.
  if (handle == kNoHandle) return nullptr;
  for (Replacement& slot : replacements.slots) {
    if (slot.created == handle) return &slot;
  }
  return nullptr;
}

Replacement* freeReplacement() {
  for (Replacement& slot : replacements.slots) {
    if (slot.created == kNoHandle) return &slot;
  }
  return nullptr;
}

bool isReplacement(Handle handle) { return replacementOf(handle) != nullptr; }

}  // namespace brax::os
