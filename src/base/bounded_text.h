// BoundedText: a byte string of at most 255 bytes held inline (no heap).
// Every assignment and concatenation cuts at 255 bytes; bytes are never
// translated.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/short_copy.h"

namespace brax {

class BoundedText {
 public:
  static constexpr int kCapacity = 255;

  BoundedText() = default;
  // A copy takes the bytes in use only: a line is mostly far shorter than
  // the 255 bytes of room, and a 32-bit build copies those word by word.
  BoundedText(const BoundedText& other) { assign(other.bytes_, other.length_); }
  BoundedText& operator=(const BoundedText& other) {
    assign(other.bytes_, other.length_);
    return *this;
  }
  BoundedText(std::string_view text) { assign(text.data(), text.size()); }  // NOLINT: implicit on purpose
  BoundedText(const char* text) : BoundedText(std::string_view(text)) {}    // NOLINT

  void assign(const char* bytes, std::size_t count) {
    length_ = static_cast<std::uint8_t>(count < kCapacity ? count : kCapacity);
    copyShort(bytes_, bytes, length_);
  }

  int length() const { return length_; }
  bool empty() const { return length_ == 0; }
  const char* data() const { return bytes_; }
  std::string_view view() const { return std::string_view(bytes_, length_); }
  operator std::string_view() const { return view(); }  // NOLINT: implicit on purpose

  // Byte at position 1..length().
  char at(int position) const { return bytes_[position - 1]; }
  char first() const { return length_ != 0 ? bytes_[0] : '\0'; }

  void clear() { length_ = 0; }

  // Appends what fits; the rest is cut.
  void append(const char* bytes, std::size_t count) {
    std::size_t room = static_cast<std::size_t>(kCapacity - length_);
    if (count > room) count = room;
    copyShort(bytes_ + length_, bytes, count);
    length_ = static_cast<std::uint8_t>(length_ + count);
  }
  void append(std::string_view text) { append(text.data(), text.size()); }
  void appendByte(char byte) {
    if (length_ < kCapacity) bytes_[length_++] = byte;
  }

  // Bytes from position p (below 1 counts as 1) for n bytes, as far as they
  // exist; empty when p lies past the end.
  BoundedText part(int position, int count) const {
    BoundedText result;
    if (position < 1) position = 1;
    if (position > length_ || count <= 0) return result;
    int available = length_ - position + 1;
    result.assign(bytes_ + position - 1, static_cast<std::size_t>(count < available ? count : available));
    return result;
  }

  // First position (1-based) of the byte, 0 when absent.
  int find(char byte) const {
    const void* hit = length_ != 0 ? std::memchr(bytes_, byte, length_) : nullptr;
    return hit != nullptr ? static_cast<int>(static_cast<const char*>(hit) - bytes_) + 1 : 0;
  }

  friend bool operator==(const BoundedText& a, const BoundedText& b) { return a.view() == b.view(); }

 private:
  std::uint8_t length_ = 0;
  char bytes_[kCapacity];
};

inline BoundedText operator+(BoundedText left, std::string_view right) {
  left.append(right);
  return left;
}

}  // namespace brax
