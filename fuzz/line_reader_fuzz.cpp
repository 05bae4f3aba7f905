// The line reader over arbitrary bytes, against the framing written apart
// in fuzz_support: readLine and atEnd must give the same lines whatever
// the bytes and wherever the refills of the buffer split them.
//
// The first byte chooses the loop (the configuration's: test, then read;
// the lists': read, then test) and the source:
//   0  a disk file, read 64 KiB at a time into its large buffer;
//   1  a disk file whose data starts just before the end of the first
//      64 KiB, after filler lines, so line ends, cut lines and 0x1A meet
//      the buffer's boundary;
//   2  a device whose refills take the sizes the input names (1..256), so
//      CR and LF fall on every possible split;
//   3  a FIFO: read 256 bytes at a time, exactly as asked.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/bounded_text.h"
#include "fuzz_support.h"
#include "files/text_file.h"

using namespace brax;
using fuzzsupport::expect;

namespace {

constexpr std::size_t kLargeBuffer = 64 * 1024;

// What the chunked device serves.
struct Chunks {
  std::string_view data;
  std::vector<int> sizes;
  std::size_t at = 0;
  std::size_t turn = 0;
} chunks;

void chunkedInput(TextFile& file) {
  std::size_t left = chunks.data.size() - chunks.at;
  std::size_t size = static_cast<std::size_t>(chunks.sizes[chunks.turn++ % chunks.sizes.size()]);
  if (size > left) size = left;
  for (std::size_t i = 0; i < size; ++i) file.buffer[i] = static_cast<unsigned char>(chunks.data[chunks.at + i]);
  chunks.at += size;
  file.position = 0;
  file.end = static_cast<std::int32_t>(size);
}

// Filler lines of 64 bytes, cut at `length`: the data that follows starts
// mid-line unless the cut falls on a line end.
std::string filler(std::size_t length) {
  std::string bytes;
  bytes.reserve(length);
  while (bytes.size() < length) bytes += (bytes.size() % 64 < 62) ? 'p' : (bytes.size() % 64 == 62 ? '\r' : '\n');
  return bytes;
}

// `dataEnded`: the bytes ran out (no 0x1A ended them), so reading on
// yields empty lines.
std::vector<std::string> readAll(TextFile& file, bool readFirst, std::size_t limit, bool dataEnded) {
  std::vector<std::string> lines;
  BoundedText line;
  for (bool first = true;; first = false) {
    if (!(first && readFirst)) {
      bool done = atEnd(file);
      expect(ioStatus() == 0, "atEnd left a code");
      if (done) break;
    }
    readLine(file, line);
    expect(ioStatus() == 0, "readLine left a code");
    expect(line.length() <= BoundedText::kCapacity, "a line over 255 bytes");
    lines.emplace_back(line.view());
    expect(lines.size() <= limit, "more lines than the data can hold");
  }
  // The end stays the end, however often it is asked; past the data's
  // real end a read gives an empty line and no code.
  expect(atEnd(file) && atEnd(file), "atEnd changed its answer");
  expect(ioStatus() == 0, "atEnd at the end left a code");
  if (dataEnded) {
    readLine(file, line);
    expect(line.empty(), "reading past the end gave bytes");
    expect(ioStatus() == 0, "reading past the end left a code");
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::Bytes input(data, size);
  std::uint8_t mode = input.byte();
  bool readFirst = (mode & 1) != 0;
  int source = (mode >> 1) & 3;

  std::string bytes;
  TextFile file;
  const std::string path = fuzzsupport::scratchFolder() + "/list.txt";
  int fifoWriter = -1;
  if (source == 2) {
    int count = 1 + input.byte() % 16;
    chunks.sizes.clear();
    for (int i = 0; i < count; ++i) chunks.sizes.push_back(1 + input.byte());
    bytes = input.rest();
    chunks.data = bytes;
    chunks.at = 0;
    chunks.turn = 0;
    bindDevice(file, BoundedText("chunks"), chunkedInput);
  } else {
    std::size_t prefix = 0;
    if (source == 1) prefix = kLargeBuffer - 600 + input.word() % 1200;
    bytes = filler(prefix);
    bytes += input.rest();
    if (source == 3) {
      // The pipe takes 64 KiB before a writer would block.
      if (bytes.size() > 60000) bytes.resize(60000);
      unlink(path.c_str());
      expect(mkfifo(path.c_str(), 0600) == 0, "mkfifo failed");
      // Read and write, so the open neither blocks nor finds no reader.
      fifoWriter = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      expect(fifoWriter >= 0, "cannot open the FIFO");
      for (std::size_t at = 0; at < bytes.size();) {
        ssize_t put = write(fifoWriter, bytes.data() + at, bytes.size() - at);
        expect(put > 0, "cannot fill the FIFO");
        at += static_cast<std::size_t>(put);
      }
    } else {
      fuzzsupport::writeWholeFile(path, bytes);
    }
    bind(file, BoundedText(path));
  }

  openRead(file);
  expect(ioStatus() == 0, "openRead failed");
  // With the writer gone, the FIFO ends after its bytes.
  if (fifoWriter >= 0) close(fifoWriter);

  std::size_t stoppedAt = 0;
  std::vector<std::string> expected = fuzzsupport::referenceLines(bytes, readFirst, &stoppedAt);
  std::vector<std::string> lines = readAll(file, readFirst, bytes.size() + 2, stoppedAt == bytes.size());
  close(file);
  expect(ioStatus() == 0, "close failed");
  if (source == 3) unlink(path.c_str());

  if (lines != expected) {
    std::size_t i = 0;
    while (i < lines.size() && i < expected.size() && lines[i] == expected[i]) ++i;
    std::string detail = "lines " + std::to_string(lines.size()) + ", expected " +
                         std::to_string(expected.size()) + ", first difference at line " + std::to_string(i + 1);
    fuzzsupport::fail("the lines differ from the framing", detail);
  }
  return 0;
}
