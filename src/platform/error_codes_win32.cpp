/*
 * Translates Windows error numbers into stored codes, with a separate entry for opens that keeps
 * sharing conflicts apart.
 */
#include "platform/error_codes_win32.h"

#include "base/error_numbers.h"

namespace brax::os {

std::uint16_t codeFromError(DWORD error) {
  if (error >= 19 && error <= 31) return static_cast<std::uint16_t>(error + kOsDeviceOffset);
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return kAccessDenied;
  return static_cast<std::uint16_t>(error);
}

std::uint16_t lastErrorCode() { return codeFromError(GetLastError()); }

std::uint16_t openErrorCode(DWORD error) {
  // Tested before codeFromError, which would turn both into kAccessDenied.
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return kSharingViolation;
  return codeFromError(error);
}

}  // namespace brax::os
