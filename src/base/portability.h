// The compiler builtins and attributes the program relies on, in one place.
// brax builds with GCC or Clang (MinGW-w64 on Windows).
#pragma once

#include <cstdint>

#if !defined(__GNUC__)
#error "brax builds with GCC or Clang"
#endif

// Keeps a routine out of line, so its frame shows in a fatal report.
#define BRAX_NOINLINE [[gnu::noinline]]

// The return location of the routine that expands it, as an address.
#define BRAX_RETURN_ADDRESS() reinterpret_cast<std::uintptr_t>(__builtin_return_address(0))

namespace brax {

// a + b into *sum; true when the exact sum does not fit.
inline bool addOverflows(std::int64_t a, std::int64_t b, std::int64_t* sum) {
  return __builtin_add_overflow(a, b, sum);
}

}  // namespace brax
