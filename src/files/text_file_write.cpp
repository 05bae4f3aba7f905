// Writing items into the buffer: texts, bytes, numbers, line ends.

#include "base/error_numbers.h"
#include "base/short_copy.h"
#include "files/text_file.h"
#include "files/text_file_device.h"

namespace brax {

namespace {

// Sets kNotOpenForOutput or kFileNotOpen unless the file is open for writing.
bool writable(TextFile& file) {
  if (file.mode == FileMode::writing) return true;
  setIoCode(file.mode == FileMode::reading ? kNotOpenForOutput : kFileNotOpen);
  return false;
}

// Copies bytes into the buffer, handing a full buffer to the output step
// before more is stored. Stops once the output step has failed. Counts are
// sizes, so a 32-bit build does not carry 64-bit arithmetic per line.
void store(TextFile& file, const char* bytes, std::size_t count) {
  while (count > 0) {
    if (file.position >= file.capacity) {
      transferBuffer(file);
      if (ioPending()) return;
    }
    std::size_t room = static_cast<std::size_t>(file.capacity - file.position);
    std::size_t taken = count < room ? count : room;
    copyShort(file.buffer + file.position, bytes, taken);
    file.position += static_cast<std::int32_t>(taken);
    bytes += taken;
    count -= taken;
  }
}

void storeSpaces(TextFile& file, std::size_t count) {
  static constexpr char kSpaces[TextFile::kBufferSize + 1] =
      "                                                                "
      "                                                                "
      "                                                                "
      "                                                                ";
  while (count > 0 && !ioPending()) {
    std::size_t taken = count < sizeof kSpaces - 1 ? count : sizeof kSpaces - 1;
    store(file, kSpaces, taken);
    count -= taken;
  }
}

// The common frame of writeText and writeInt.
void writeFilled(TextFile& file, std::string_view text, std::int32_t width) {
  if (ioPending()) return;
  if (!writable(file)) return;
  std::size_t length = text.size();
  if (width > 0 && static_cast<std::size_t>(width) > length) storeSpaces(file, static_cast<std::size_t>(width) - length);
  if (ioPending()) return;
  store(file, text.data(), length);
}

}  // namespace

void writeText(TextFile& file, std::string_view text, std::int32_t width) { writeFilled(file, text, width); }

void writeChar(TextFile& file, char byte) {
  if (ioPending()) return;
  if (file.mode == FileMode::closed) {
    setIoCode(kFileNotOpen);
    return;
  }
  if (file.mode != FileMode::writing) {
    setIoCode(kNotOpenForOutput);
    return;
  }
  // A single byte hands the buffer over one byte sooner than a text does:
  // once it holds 255 bytes or more.
  if (file.position >= file.capacity - 1) {
    transferBuffer(file);
    if (ioPending()) return;
  }
  store(file, &byte, 1);
}

void writeInt(TextFile& file, std::int32_t value) {
  char digits[12];
  int start = sizeof digits;
  // Work on the magnitude as unsigned, so -2147483648 needs no special case.
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  do {
    digits[--start] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--start] = '-';
  writeFilled(file, std::string_view(digits + start, sizeof digits - static_cast<std::size_t>(start)), 0);
}

void endLine(TextFile& file) {
  if (ioPending()) return;
  if (!writable(file)) return;
  store(file, "\r\n", 2);
  if (ioPending()) return;
  if (file.flushEveryLine) transferBuffer(file);
}

void flush(TextFile& file) {
  if (file.flushEveryLine) transferBuffer(file);
}

void writeOut(TextFile& file) {
  if (ioPending()) return;
  if (!writable(file)) return;
  transferBuffer(file);
}

}  // namespace brax
