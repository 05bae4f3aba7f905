// The one place where a Windows error number becomes the stored code
// (base/error_numbers.h), shared by the Windows files of the file seam.
#pragma once

#include <windows.h>

#include <cstdint>

namespace brax::os {

// 19 to 31 (write-protected, drive not ready, ... general failure) become
// 150 to 162, a file another program holds is access denied, the rest stay
// as they are.
std::uint16_t codeFromError(DWORD error);

// GetLastError's code.
std::uint16_t lastErrorCode();

// For an open by name: a file another program holds (a sharing or a lock
// violation) is kSharingViolation, which the portable seam waits out.
std::uint16_t openErrorCode(DWORD error);

}  // namespace brax::os
