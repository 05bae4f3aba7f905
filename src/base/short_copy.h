// Copying a line's few bytes without a library call: a call (or a string
// instruction the compiler puts in its place) costs more than copying a
// line of fifty bytes, and Windows' C library copies byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__i386__)
#include <emmintrin.h>

#include "base/processor.h"
#endif

namespace brax {

namespace shortcopy {

// Fixed sizes compile to single moves.
template <std::size_t kSize>
inline void move(unsigned char* to, const unsigned char* from) {
  unsigned char piece[kSize];
  std::memcpy(piece, from, kSize);
  std::memcpy(to, piece, kSize);
}

// One 32-bit word, held in a register: a 32-bit x86 has no register for
// more, and an array of bytes as the piece goes through the stack there.
inline void moveWord(unsigned char* to, const unsigned char* from) {
  std::uint32_t word;
  std::memcpy(&word, from, sizeof word);
  std::memcpy(to, &word, sizeof word);
}

// A word at a time, at least 4 bytes, the last word overlapping the one
// before.
inline void copyWords(unsigned char* to, const unsigned char* from, std::size_t count) {
  for (std::size_t at = 0; at + 4 < count; at += 4) moveWord(to + at, from + at);
  moveWord(to + count - 4, from + count - 4);
}

#if defined(__i386__)
// 16 bytes at a time, at least 16 of them, the last piece overlapping the
// one before; a call of its own, since code for SSE2 cannot be inlined
// into code built for processors without it.
[[gnu::target("sse2"), gnu::noinline]] inline void copySse2(unsigned char* to, const unsigned char* from,
                                                              std::size_t count) {
  for (std::size_t at = 0; at + 16 < count; at += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + count - 16),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + count - 16)));
}
#endif

}  // namespace shortcopy

// Copies `count` bytes between buffers that do not overlap: 16 at a time
// (a word at a time on a 32-bit processor), the last piece overlapping the
// one before, so no byte loop is left.
inline void copyShort(void* target, const void* source, std::size_t count) {
  auto* to = static_cast<unsigned char*>(target);
  const auto* from = static_cast<const unsigned char*>(source);
  if constexpr (sizeof(void*) < 8) {
#if defined(__i386__)
    if (count >= 16 && processorHasSse2) {
      shortcopy::copySse2(to, from, count);
      return;
    }
#endif
    if (count >= 4) {
      shortcopy::copyWords(to, from, count);
      return;
    }
  } else if (count >= 16) {
    for (std::size_t at = 0; at + 16 < count; at += 16) shortcopy::move<16>(to + at, from + at);
    shortcopy::move<16>(to + count - 16, from + count - 16);
    return;
  } else if (count >= 8) {
    shortcopy::move<8>(to, from);
    shortcopy::move<8>(to + count - 8, from + count - 8);
    return;
  } else if (count >= 4) {
    // Two moves, not copyWords: its loop here slows a whole run by some 9%.
    shortcopy::move<4>(to, from);
    shortcopy::move<4>(to + count - 4, from + count - 4);
    return;
  }
  if (count > 0) {
    to[0] = from[0];
    to[count / 2] = from[count / 2];
    to[count - 1] = from[count - 1];
  }
}

}  // namespace brax
