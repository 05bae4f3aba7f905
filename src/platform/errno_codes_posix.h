// The one place where an errno value becomes the error number the text
// files store (the Windows numbers).
#pragma once

#include <cstdint>

namespace brax::os {

// Asks nothing of the file system: a missing name is kFileNotFound here;
// the walk (path_resolution_posix.h) tells a missing folder apart.
std::uint16_t codeFromErrno(int error);

}  // namespace brax::os
