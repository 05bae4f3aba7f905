// The compiler builtins and attributes the program relies on, in one place.
// brax builds with GCC or Clang (MinGW-w64 on Windows).
#pragma once

#include <cstdint>

#if !defined(__GNUC__)
#error "brax builds with GCC or Clang"
#endif

// Keeps a routine out of line, so its frame shows in a fatal report.
#define BRAX_NOINLINE [[gnu::noinline]]

// The return location of the routine that expands it, as an address. On
// 32-bit ARM the lowest bit of a return address marks Thumb code; it is
// taken off, as the unwinder does, so the two compare equal.
#if defined(__arm__)
#define BRAX_RETURN_ADDRESS() (reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)) & ~std::uintptr_t{1})
#else
#define BRAX_RETURN_ADDRESS() reinterpret_cast<std::uintptr_t>(__builtin_return_address(0))
#endif

namespace brax {

// a + b into *sum; true when the exact sum does not fit.
inline bool addOverflows(std::int64_t a, std::int64_t b, std::int64_t* sum) {
  return __builtin_add_overflow(a, b, sum);
}

}  // namespace brax
