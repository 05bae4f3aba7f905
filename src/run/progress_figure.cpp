// The steps of the computation in long double on x87 (the share of the
// list, times 100, then the fixed-form rounding to one decimal), each rounded
// as the x87 unit rounds in extended precision, in integer arithmetic.
#include "run/progress_figure.h"

namespace brax {

namespace {

// A number that is not negative: significand with its top bit set, the
// value significand * 2^(exponent - 63); 0 has the significand 0.
struct Extended {
  std::uint64_t significand = 0;
  int exponent = 0;
};

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

int leadingZeros(std::uint64_t value) { return value == 0 ? 64 : __builtin_clzll(value); }

// 64 significant bits, the next bit and whether any bit below it is set:
// rounded to nearest, ties to even.
Extended rounded(std::uint64_t significand, int exponent, bool guard, bool sticky) {
  if (guard && (sticky || (significand & 1) != 0)) {
    ++significand;
    if (significand == 0) {
      significand = kTopBit;
      ++exponent;
    }
  }
  return {significand, exponent};
}

// a / b, both below 2^63, b not 0.
Extended quotient(std::uint64_t a, std::uint64_t b) {
  if (a == 0) return {};
  std::uint64_t whole = a / b;
  std::uint64_t rest = a % b;  // below b, so doubling it never overflows
  std::uint64_t significand = 0;
  int exponent = 0;
  int bits = 0;
  auto nextBit = [&] {
    rest <<= 1;
    bool bit = rest >= b;
    if (bit) rest -= b;
    return bit;
  };
  if (whole != 0) {
    bits = 64 - leadingZeros(whole);
    significand = whole;
    exponent = bits - 1;
  } else {
    exponent = -1;
    while (!nextBit()) --exponent;
    significand = 1;
    bits = 1;
  }
  for (; bits < 64; ++bits) significand = (significand << 1) | (nextBit() ? 1 : 0);
  bool guard = nextBit();
  return rounded(significand, exponent, guard, rest != 0);
}

// x * factor, factor below 2^32 and above 1.
Extended times(Extended x, std::uint32_t factor) {
  if (x.significand == 0) return {};
  std::uint64_t low = (x.significand & 0xFFFFFFFFu) * factor;
  std::uint64_t middle = (x.significand >> 32) * factor;
  std::uint64_t productLow = low + (middle << 32);
  std::uint64_t productHigh = (middle >> 32) + (productLow < low ? 1 : 0);
  int extra = 64 - leadingZeros(productHigh);  // 1 or more: the top bit was set
  std::uint64_t significand = (productHigh << (64 - extra)) | (productLow >> extra);
  bool guard = ((productLow >> (extra - 1)) & 1) != 0;
  bool sticky = extra > 1 && (productLow & ((std::uint64_t{1} << (extra - 1)) - 1)) != 0;
  return rounded(significand, x.exponent + extra, guard, sticky);
}

// a + b.
Extended sum(Extended a, Extended b) {
  if (a.significand == 0) return b;
  if (b.significand == 0) return a;
  if (a.exponent < b.exponent || (a.exponent == b.exponent && a.significand < b.significand)) {
    Extended swapped = a;
    a = b;
    b = swapped;
  }
  int shift = a.exponent - b.exponent;
  std::uint64_t high = 0;  // b's bits in a's places
  std::uint64_t low = 0;   // the 64 places below them
  bool beyond = false;     // any bit further down
  if (shift == 0) {
    high = b.significand;
  } else if (shift < 64) {
    high = b.significand >> shift;
    low = b.significand << (64 - shift);
  } else if (shift < 128) {
    low = b.significand >> (shift - 64);
    beyond = shift > 64 && (b.significand & ((std::uint64_t{1} << (shift - 64)) - 1)) != 0;
  } else {
    beyond = true;
  }
  std::uint64_t significand = a.significand + high;
  int exponent = a.exponent;
  if (significand < a.significand) {  // carried into a 65th bit
    beyond = beyond || (low & 1) != 0;
    low = (low >> 1) | (significand << 63);
    significand = (significand >> 1) | kTopBit;
    ++exponent;
  }
  return rounded(significand, exponent, (low >> 63) != 0, (low << 1) != 0 || beyond);
}

// The whole part of x (below 2^64) and the rest, which is exact.
std::uint64_t splitWhole(Extended x, Extended& rest) {
  rest = {};
  if (x.significand == 0 || x.exponent < 0) {
    rest = x;
    return 0;
  }
  int fractionBits = 63 - x.exponent;
  if (fractionBits <= 0) return x.significand << -fractionBits;
  std::uint64_t whole = x.significand >> fractionBits;
  std::uint64_t fraction = x.significand & ((std::uint64_t{1} << fractionBits) - 1);
  if (fraction != 0) {
    int zeros = leadingZeros(fraction);
    rest = {fraction << zeros, x.exponent - zeros};
  }
  return whole;
}

}  // namespace

BoundedText progressFigure(std::int64_t bytesRead, std::int64_t inputSize) {
  if (inputSize <= 0) return BoundedText("100.0");
  Extended share = quotient(static_cast<std::uint64_t>(bytesRead), static_cast<std::uint64_t>(inputSize));
  Extended percent = times(share, 100);
  // The fixed form adds the half unit to the fraction alone.
  Extended fraction;
  std::uint64_t whole = splitWhole(percent, fraction);
  Extended half = quotient(1, 20);  // 0.5 / 10, rounded as such
  fraction = sum(fraction, half);
  if (fraction.exponent >= 0) {  // 1 or more: exactly 1 + a rest below 1
    ++whole;
    Extended rest;
    splitWhole(fraction, rest);
    fraction = rest;
  }
  Extended tenths;
  std::uint64_t digit = splitWhole(times(fraction, 10), tenths);
  if (digit > 9) digit = 9;

  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  BoundedText text;
  while (count > 0) text.appendByte(digits[--count]);
  text.appendByte('.');
  text.appendByte(static_cast<char>('0' + digit));
  return text;
}

}  // namespace brax
