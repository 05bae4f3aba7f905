// Reading lines: CR, LF and CR LF end a line, 255 bytes at most are kept,
// and 0x1A where a line would begin ends the data.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#endif

#include "base/error_numbers.h"
#include "base/processor.h"
#include "files/text_file.h"
#include "files/text_file_device.h"

namespace brax {

namespace {

constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kEndOfFile = 0x1A;

// Sets kNotOpenForInput or kFileNotOpen unless the file is open for reading.
bool readable(TextFile& file) {
  if (file.mode == FileMode::reading) return true;
  setIoCode(file.mode == FileMode::writing ? kNotOpenForInput : kFileNotOpen);
  return false;
}

// Makes sure a byte is in the buffer; false at the end of the data.
bool fill(TextFile& file) {
  if (file.position < file.end) return true;
  transferBuffer(file);
  return file.position < file.end;
}

// The first CR or LF among `count` bytes, or null, a machine word at a
// time (eight bytes, four on a 32-bit processor): one pass for both bytes,
// since memchr finds one byte per pass, and where the C library has it as
// a plain byte loop (the Windows one) two passes cost twice.
const unsigned char* findLineEndInWords(const unsigned char* bytes, std::int32_t count) {
  using Word = std::uintptr_t;
  constexpr Word kOnes = ~Word{0} / 0xFF;  // 0x0101...01
  constexpr Word kHighBits = kOnes * 0x80;
  const unsigned char* at = bytes;
  const unsigned char* end = bytes + count;
  for (; end - at >= static_cast<std::ptrdiff_t>(sizeof(Word)); at += sizeof(Word)) {
    Word word;
    std::memcpy(&word, at, sizeof word);
    Word feeds = word ^ (kOnes * kLineFeed);  // a zero byte where a LF is
    Word returns = word ^ (kOnes * kCarriageReturn);
    // Nonzero exactly when a byte of either is zero; the lowest bit set
    // marks the first such byte (a false mark only follows a true one).
    Word marks = (((feeds - kOnes) & ~feeds) | ((returns - kOnes) & ~returns)) & kHighBits;
    if (marks != 0) {
      if constexpr (std::endian::native == std::endian::little) return at + std::countr_zero(marks) / 8;
      break;
    }
  }
  for (; at < end; ++at) {
    if (*at == kLineFeed || *at == kCarriageReturn) return at;
  }
  return nullptr;
}

#if defined(__x86_64__) || defined(__i386__)
// With SSE2 sixteen bytes at a time first; the last few go by words. Every
// x86-64 has SSE2; a 32-bit build asks the processor (a Pentium III or an
// Athlon XP has none).
[[gnu::target("sse2")]] const unsigned char* findLineEndSse2(const unsigned char* bytes, std::int32_t count) {
  const __m128i feeds = _mm_set1_epi8(static_cast<char>(kLineFeed));
  const __m128i returns = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  const unsigned char* at = bytes;
  for (const unsigned char* end = bytes + count; end - at >= 16; at += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    int marks = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, feeds), _mm_cmpeq_epi8(chunk, returns)));
    if (marks != 0) return at + std::countr_zero(static_cast<unsigned>(marks));
  }
  return findLineEndInWords(at, count - static_cast<std::int32_t>(at - bytes));
}
#endif

#if defined(__SSE2__)
const unsigned char* findLineEnd(const unsigned char* bytes, std::int32_t count) {
  return findLineEndSse2(bytes, count);
}
#elif defined(__i386__)
const unsigned char* findLineEnd(const unsigned char* bytes, std::int32_t count) {
  return processorHasSse2 ? findLineEndSse2(bytes, count) : findLineEndInWords(bytes, count);
}
#else
const unsigned char* findLineEnd(const unsigned char* bytes, std::int32_t count) {
  return findLineEndInWords(bytes, count);
}
#endif

// Phase 1: copies the runs of bytes before the line end into the line; the
// line end itself stays in the buffer. True when it stopped at a line end.
bool readIntoLine(TextFile& file, BoundedText& line) {
  while (fill(file)) {
    std::int32_t room = BoundedText::kCapacity - line.length();
    std::int32_t available = file.end - file.position;
    std::int32_t span = available < room ? available : room;
    const unsigned char* start = file.buffer + file.position;
    const unsigned char* lineEnd = findLineEnd(start, span);
    std::int32_t run = lineEnd != nullptr ? static_cast<std::int32_t>(lineEnd - start) : span;
    line.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(run));
    file.position += run;
    if (lineEnd != nullptr) return true;
    if (line.length() >= BoundedText::kCapacity) return false;
  }
  return false;
}

// Phase 2: consumes the rest of a cut line and its line end: LF, CR, or
// CR LF, also when CR and LF lie in two buffer loads.
void skipLineEnd(TextFile& file) {
  if (!fill(file)) return;
  for (;;) {
    const unsigned char* start = file.buffer + file.position;
    // Mostly the line end stands right here: the line was not cut.
    const unsigned char* lineEnd = *start == kCarriageReturn || *start == kLineFeed
                                       ? start
                                       : findLineEnd(start, file.end - file.position);
    if (lineEnd == nullptr) {
      file.position = file.end;  // bytes beyond the 255th, never seen
      if (!fill(file)) return;
      continue;
    }
    unsigned char taken = *lineEnd;
    file.position = static_cast<std::int32_t>(lineEnd - file.buffer) + 1;
    if (taken == kLineFeed) return;
    if (!fill(file)) return;
    if (file.buffer[file.position] == kLineFeed) ++file.position;
    return;
  }
}

}  // namespace

void readLine(TextFile& file, BoundedText& line) {
  bool cut = false;
  readLine(file, line, cut);
}

void readLine(TextFile& file, BoundedText& line, bool& cut) {
  cut = false;
  line.clear();
  if (ioPending()) return;
  if (!readable(file)) return;
  // Mostly phase 1 stops at the line end, which phase 2 takes at once.
  if (!readIntoLine(file, line)) {
    if (ioPending()) return;
    if (!readable(file)) return;
    // Stopped at the end of the data, or with the line full: only then can
    // a byte of the line still follow.
    if (!fill(file)) return;
    unsigned char next = file.buffer[file.position];
    cut = next != kCarriageReturn && next != kLineFeed;
  }
  skipLineEnd(file);
}

void skipUtf8Mark(TextFile& file) {
  static constexpr unsigned char kMark[] = {0xEF, 0xBB, 0xBF};
  if (ioPending() || !readable(file) || !fill(file)) return;
  if (file.end - file.position < 3) return;
  if (std::memcmp(file.buffer + file.position, kMark, sizeof kMark) == 0) file.position += 3;
}

bool atEnd(TextFile& file) {
  if (ioPending()) return true;
  if (file.mode != FileMode::reading) {
    readable(file);
    return true;
  }
  if (!fill(file)) return true;
  return file.buffer[file.position] == kEndOfFile;
}

void readFromStart(TextFile& file) {
  if (ioPending() || !readable(file)) return;
  std::int64_t position = 0;
  std::uint16_t code = os::seekFile(file.osFile.handle, 0, os::SeekFrom::begin, &position);
  if (code != 0) {
    setIoCode(code);
    return;
  }
  file.position = 0;
  file.end = 0;
}

}  // namespace brax
