// What the fuzz targets share: a scratch folder, whole-file helpers, a
// reader of the fuzzer's bytes, the line framing written independently of
// the text files, and the way a broken invariant becomes a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzsupport {

// A broken invariant: the message on standard error, then abort, which
// libFuzzer records as a crash with the input that caused it.
[[noreturn]] void fail(const char* what, std::string_view detail = {});

// Fails unless `holds`.
inline void expect(bool holds, const char* what, std::string_view detail = {}) {
  if (!holds) fail(what, detail);
}

// One folder per process under TMPDIR, made on first use and removed at
// exit; the targets name their files inside it.
const std::string& scratchFolder();

void writeWholeFile(const std::string& path, std::string_view bytes);
// The file's bytes; false when it cannot be read.
bool readWholeFile(const std::string& path, std::string* bytes);

// Takes the fuzzer's bytes from the front: small numbers first, the rest
// as data.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t word() { return static_cast<std::uint16_t>(byte() | (byte() << 8)); }
  std::string_view rest() {
    std::string_view all(reinterpret_cast<const char*>(data_) + at_, size_ - at_);
    at_ = size_;
    return all;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The lines of a byte stream, one byte at a time: a line ends at CR, LF or
// CR LF; 255 bytes of it are kept; a 0x1A where a line would begin ends the
// data. `firstLineRegardless` reads the first line before any end test, as
// the list loop does (read, then test), so an empty stream gives one empty
// line and a leading 0x1A is part of that line. `stoppedAt` receives where
// the reading stopped: the data's size, or the offset of the ending 0x1A.
std::vector<std::string> referenceLines(std::string_view data, bool firstLineRegardless,
                                        std::size_t* stoppedAt = nullptr);

}  // namespace fuzzsupport
