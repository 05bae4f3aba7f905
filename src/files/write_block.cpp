#include "files/write_block.h"

#include <cstdint>
#include <cstring>

#include "base/error_numbers.h"
#include "os/os_file_platform.h"
#include "files/text_file.h"

namespace brax {

namespace {

constexpr std::int32_t kBlockSize = 64 * 1024;
constexpr int kBlockCount = 2;  // the driver writes one list at a time
// How much is written before those bytes are started on their way to the
// disk.
constexpr std::int64_t kWritebackBytes = 4 * 1024 * 1024;

}  // namespace

struct WriteBlock {
  bool taken = false;
  std::int32_t held = 0;            // bytes waiting in `bytes`
  std::int64_t written = 0;         // bytes handed to the OS so far
  std::int64_t writebackStart = 0;  // first byte not yet started to disk
  unsigned char bytes[kBlockSize];
};

namespace {

// A fixed pool: memory stays the same whatever the list size.
struct WriteBlockPool {
  WriteBlock blocks[kBlockCount];
} pool;

void writeBlock(TextFile& file, WriteBlock& block) {
  std::int32_t held = block.held;
  block.held = 0;  // unwritten bytes are dropped
  if (held <= 0) return;
  std::int32_t written = 0;
  os::writeFile(file.handle, block.bytes, held, &written);
  if (written < held) {
    setIoCode(kShortWrite);  // in place of whatever the OS said
    return;
  }
  block.written += written;
  if (block.written - block.writebackStart >= kWritebackBytes) {
    os::startWriteback(file.handle, block.writebackStart, block.written - block.writebackStart);
    block.writebackStart = block.written;
  }
}

}  // namespace

bool takeWriteBlock(TextFile& file) {
  releaseWriteBlock(file);
  for (WriteBlock& block : pool.blocks) {
    if (!block.taken) {
      block.taken = true;
      block.held = 0;
      block.written = 0;
      block.writebackStart = 0;
      file.block = &block;
      return true;
    }
  }
  return false;
}

void releaseWriteBlock(TextFile& file) {
  if (file.block == nullptr) return;
  file.block->taken = false;
  file.block->held = 0;
  file.block = nullptr;
}

void blockOutputStep(TextFile& file) {
  const unsigned char* bytes = file.buffer;
  std::int32_t left = file.position;
  file.position = 0;
  WriteBlock& block = *file.block;
  while (left > 0) {
    std::int32_t room = kBlockSize - block.held;
    std::int32_t taken = left < room ? left : room;
    std::memcpy(block.bytes + block.held, bytes, static_cast<std::size_t>(taken));
    block.held += taken;
    bytes += taken;
    left -= taken;
    if (block.held == kBlockSize) {
      writeBlock(file, block);
      if (ioPending()) return;
    }
  }
}

void writeBlockOut(TextFile& file) {
  if (file.block != nullptr) writeBlock(file, *file.block);
}

}  // namespace brax
