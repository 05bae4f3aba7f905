// Small operations on BoundedText shared by the configuration, the slot
// preparation, the conversion, the log and the driver. None fails; each
// returns a new value and leaves its argument alone.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/bounded_text.h"

namespace brax {

// 'a'..'z' become 'A'..'Z'; every other byte, 0x80 and above too, stays.
BoundedText upperAscii(const BoundedText& text);

// Without leading and trailing spaces (0x20 only; tabs stay).
BoundedText trimSpaces(const BoundedText& text);

// Decimal digits right-aligned in `width` places (1..3), '0' on the left;
// a longer number is given in full.
BoundedText zeroPad(std::uint16_t value, int width);

// Field n (from 1) of a comma-separated record. A field exists only when its
// closing comma does, so the last field of a line always reads as empty.
BoundedText commaField(const BoundedText& line, int n);
// The same field as a view into the line, for the per-line path.
std::string_view commaFieldView(std::string_view line, int n);

// The net/node part of an address: up to the first colon dropped, then
// from the first full stop on dropped.
BoundedText netNodeOf(const BoundedText& address);

}  // namespace brax
