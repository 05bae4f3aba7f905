// Holding a file exclusively on POSIX, as close to share mode 0 as the
// kernel allows. Linux has no mandatory locks: what is kept out is every
// program that takes locks of either kind, and, for reading, every program
// that has the file open for writing.
#pragma once

#include <cstdint>

namespace brax::os {

// Holds the open regular file: an flock lock and an open-file-description
// record lock over the whole file, both exclusive (for reading: a shared
// record lock, taken only when no other program holds one of either kind).
// Reading also needs the file to be open for writing nowhere else. Returns
// 0, kSharingViolation when another holder keeps us out, or another error
// number. On a file system without locks the file is opened unlocked.
// Closing the descriptor releases everything.
std::uint16_t holdExclusively(int descriptor, bool forWriting);

}  // namespace brax::os
