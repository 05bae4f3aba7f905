// The one place where an errno value becomes the error number the text
// files store (the Windows numbers).
#pragma once

#include <cstdint>

namespace brax::os {

// `path`, when given, tells a missing file (kFileNotFound) from a missing
// folder (kPathNotFound).
std::uint16_t codeFromErrno(int error, const char* path = nullptr);

}  // namespace brax::os
