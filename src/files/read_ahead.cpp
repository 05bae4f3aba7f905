/*
 * Small reads are served from a 64 KiB block that is refilled only once it is used up. A block is
 * tied to its file by the TextFile's address, so that object must stay in place from
 * startReadAhead until stopReadAhead. A file without a block goes straight to os::readFile.
 */
#include "files/read_ahead.h"

#include <cstring>

namespace brax {
namespace {

constexpr std::int32_t kBlockSize = 64 * 1024;
constexpr int kBlockCount = 4;  // the driver reads one list at a time; start-up reads BRAX.CFG

struct Block {
  const TextFile* owner = nullptr;
  std::int32_t next = 0;    // next byte to serve
  std::int32_t length = 0;  // valid bytes
  unsigned char bytes[kBlockSize];
};

// A fixed pool: memory stays the same whatever the list size.
struct ReadAheadPool {
  Block blocks[kBlockCount];
} pool;

Block* blockOf(const TextFile& file) {
  for (Block& block : pool.blocks) {
    if (block.owner == &file) return &block;
  }
  return nullptr;
}

}  // namespace

void startReadAhead(const TextFile& file) {
  // Releasing first keeps a file started twice from holding two blocks; bytes not yet served are
  // dropped.
  stopReadAhead(file);
  for (Block& block : pool.blocks) {
    if (block.owner == nullptr) {
      block.owner = &file;
      block.next = 0;
      block.length = 0;
      return;
    }
  }
}

void stopReadAhead(const TextFile& file) {
  if (Block* block = blockOf(file)) block->owner = nullptr;
}

std::uint16_t readAhead(const TextFile& file, os::Handle handle, void* buffer, std::int32_t capacity,
                        std::int32_t* count) {
  Block* block = blockOf(file);
  if (block == nullptr) return os::readFile(handle, buffer, capacity, count);
  *count = 0;
  if (block->next >= block->length) {
    // Bypassing the block keeps the byte order only because it is empty here.
    if (capacity >= kBlockSize) return os::readFile(handle, buffer, capacity, count);
    std::int32_t got = 0;
    std::uint16_t code = os::readFile(handle, block->bytes, kBlockSize, &got);
    // Set before the code is checked, so a failed read cannot leave old bytes to be served.
    block->next = 0;
    block->length = got;
    if (code != 0) return code;
  }
  // With 100 bytes left, a request for 256 gets 100; the next call refills.
  std::int32_t available = block->length - block->next;
  std::int32_t taken = capacity < available ? capacity : available;
  std::memcpy(buffer, block->bytes + block->next, static_cast<std::size_t>(taken));
  block->next += taken;
  *count = taken;
  return 0;
}

}  // namespace brax
