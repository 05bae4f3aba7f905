/*
 * Formats a fatal error as lines of text, with each location cut or padded to eight hexadecimal
 * digits.
 */
#include "process/fatal_report.h"

#include <string_view>

namespace brax {

void hexDigits8(std::uintptr_t value, char digits[8]) {
  // Filled from the last digit back, low four bits first: 0x1A2B gives 00001A2B, with no closing
  // NUL.
  for (int i = 7; i >= 0; --i) {
    digits[i] = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  }
}

namespace {
void writeLocationLine(TextFile& out, std::uintptr_t location) {
  char digits[8];
  hexDigits8(location, digits);
  writeText(out, "  0x");
  writeText(out, std::string_view(digits, sizeof digits));
  endLine(out);
}
}  // namespace

void writeReport(TextFile& out, std::uint16_t number, const ErrorSite& site, std::int32_t callerLimit) {
  char digits[8];
  hexDigits8(site.location, digits);
  writeText(out, "Runtime error ");
  writeInt(out, number);
  writeText(out, " at 0x");
  writeText(out, std::string_view(digits, sizeof digits));
  endLine(out);
  writeLocationLine(out, site.location);
  std::int32_t listed = site.callerCount < callerLimit ? site.callerCount : callerLimit;
  for (std::int32_t i = 0; i < listed; ++i) {
    // A zero still uses up one of the `listed` places, so fewer than callerLimit lines may appear.
    if (site.callers[i] != 0) writeLocationLine(out, site.callers[i]);
  }
  endLine(out);
}

}  // namespace brax
