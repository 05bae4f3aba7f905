// Where a file lies, as one walk of its name found it (platformName): on
// POSIX the folder it lies in, held open, and its name in that folder, so
// every later step on the file (opening, creating, renaming, removing,
// syncing the folder) goes through the folder's handle and no name is
// looked up twice; on Windows the full name alone, with no folder handle.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brax::os {

// Room for a name in the platform's form, the suffix of a new file beside it
// included.
constexpr std::size_t kPlaceNameCapacity = 512;

struct Place {
  std::intptr_t folder = -1;  // the folder's handle; -1: none
  // POSIX: the name lies in /proc, whose links name open files, not paths:
  // the kernel alone follows them.
  bool kernelFollows = false;
  char name[kPlaceNameCapacity] = {};
};

}  // namespace brax::os
