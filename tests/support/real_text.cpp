// The fixed-form text of a real number, computed in extended precision.
#include <cmath>

#include "real_text.h"

namespace testsupport {

using brax::BoundedText;

namespace {

constexpr int kSignificantDigits = 17;
constexpr std::int32_t kMostDecimals = BoundedText::kCapacity;  // more would be cut anyway

// Appends digits, writing '0' for every place beyond the 17th significant
// digit.
struct DigitWriter {
  BoundedText& text;
  int significant = 0;

  void put(int digit) {
    if (significant != 0 || digit != 0) {
      ++significant;
      if (significant > kSignificantDigits) digit = 0;
    }
    text.appendByte(static_cast<char>('0' + digit));
  }
};

// The integer part, most significant digit first. Parts of 2^64 and above
// (never formatted by the program) keep their leading digits and their
// magnitude: they are scaled down by tens first.
void writeIntegerPart(DigitWriter& writer, long double integerPart) {
  int scaledAway = 0;
  while (integerPart >= 1e19L) {
    integerPart = std::floor(integerPart / 10.0L);
    ++scaledAway;
  }
  std::uint64_t whole = static_cast<std::uint64_t>(integerPart);
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>(whole % 10);
    whole /= 10;
  } while (whole != 0);
  while (count > 0) writer.put(digits[--count]);
  for (int i = 0; i < scaledAway && writer.text.length() < BoundedText::kCapacity; ++i) writer.put(0);
}

}  // namespace

BoundedText realText(long double value, std::int32_t decimals) {
  BoundedText text;
  if (std::isnan(value)) return BoundedText("NaN");
  if (std::isinf(value)) return BoundedText(value < 0 ? "-Inf" : "Inf");
  if (decimals < 0) decimals = 0;  // the exponent form is never asked for
  if (decimals > kMostDecimals) decimals = kMostDecimals;

  bool negative = value < 0;
  long double magnitude = std::fabs(value);

  // The integer part comes off first, so the half unit is added to the
  // fraction alone: adding it to the whole value would lose the low bits of
  // the fraction to the integer part's magnitude.
  long double integerPart = std::floor(magnitude);
  long double fraction = magnitude - integerPart;  // exact
  long double half = 0.5L;
  for (std::int32_t i = 0; i < decimals; ++i) half /= 10.0L;
  fraction += half;
  if (fraction >= 1.0L) {
    integerPart += 1.0L;
    fraction -= 1.0L;
  }

  if (negative) text.appendByte('-');
  DigitWriter writer{text};
  writeIntegerPart(writer, integerPart);
  if (decimals == 0) return text;
  text.appendByte('.');
  for (std::int32_t i = 0; i < decimals && text.length() < BoundedText::kCapacity; ++i) {
    fraction *= 10.0L;
    long double digit = std::floor(fraction);
    if (digit > 9.0L) digit = 9.0L;
    fraction -= digit;
    writer.put(static_cast<int>(digit));
  }
  return text;
}

}  // namespace testsupport
