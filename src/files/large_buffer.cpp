#include "files/large_buffer.h"

#include <cstdint>

#include "base/error_numbers.h"
#include "files/text_file.h"
#include "os/os_file_platform.h"

namespace brax {

namespace {

// The driver reads one list and writes one at a time; start-up reads
// BRAX.CFG, and a slot may test its output for reading.
constexpr int kBufferCount = 4;
// How much is written before those bytes are started on their way to the
// disk.
constexpr std::int64_t kWritebackBytes = 4 * 1024 * 1024;

struct LargeBufferPool {
  bool taken[kBufferCount] = {};
  unsigned char bytes[kBufferCount][TextFile::kLargeBufferSize];
} pool;

}  // namespace

bool takeLargeBuffer(TextFile& file) {
  releaseLargeBuffer(file);
  for (int i = 0; i < kBufferCount; ++i) {
    if (!pool.taken[i]) {
      pool.taken[i] = true;
      file.buffer = pool.bytes[i];
      file.capacity = TextFile::kLargeBufferSize;
      file.handedOver = 0;
      file.writebackFrom = 0;
      return true;
    }
  }
  return false;
}

bool holdsLargeBuffer(const TextFile& file) { return file.buffer != file.ownBuffer; }

void releaseLargeBuffer(TextFile& file) {
  if (!holdsLargeBuffer(file)) return;
  for (int i = 0; i < kBufferCount; ++i) {
    if (file.buffer == pool.bytes[i]) pool.taken[i] = false;
  }
  file.buffer = file.ownBuffer;
  file.capacity = TextFile::kBufferSize;
  file.position = 0;
  file.end = 0;
}

void largeOutputStep(TextFile& file) {
  std::int32_t held = file.position;
  writeBufferToHandle(file);
  if (ioPending() || held <= 0) return;
  file.handedOver += held;
  if (file.handedOver - file.writebackFrom >= kWritebackBytes) {
    os::startWriteback(file.osFile.handle, file.writebackFrom, file.handedOver - file.writebackFrom);
    file.writebackFrom = file.handedOver;
  }
}

}  // namespace brax
