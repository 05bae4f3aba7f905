// Letter case of ASCII bytes; every other byte is left as it is.
#pragma once

#include <cstddef>

namespace brax {

inline char upperAsciiByte(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 0x20) : byte;
}

// Equal bytes, ASCII letters compared without regard to case.
inline bool equalCaseBlind(const char* a, const char* b, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (upperAsciiByte(a[i]) != upperAsciiByte(b[i])) return false;
  }
  return true;
}

}  // namespace brax
