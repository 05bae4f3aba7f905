/*
 * Collects output in a fixed buffer, written out when more bytes meet a full one; the remainder
 * waits until sendBatch is called.
 */
#include <cstring>

#include "console/console_presenter.h"

namespace brax {

void sendBatch(OutputBatch& batch) {
  const unsigned char* bytes = batch.bytes;
  std::size_t left = batch.count;
  // Emptied first, so even the early return below leaves a batch ready for refilling.
  batch.count = 0;
  while (left > 0) {
    std::int32_t written = 0;
    std::uint16_t code = os::writeFile(batch.handle, bytes, static_cast<std::int32_t>(left), &written);
    if (code != 0 || written <= 0) return;  // a pipe without a reader, a full disk: dropped
    bytes += written;
    left -= static_cast<std::size_t>(written);
  }
}

void emitBytes(OutputBatch& batch, const unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    if (batch.count == sizeof batch.bytes) sendBatch(batch);
    // With 16380 bytes held and 10 arriving, 4 fill the batch, it is sent, and 6 start the next.
    std::size_t part = sizeof batch.bytes - batch.count;
    if (part > count) part = count;
    std::memcpy(batch.bytes + batch.count, bytes, part);
    batch.count += part;
    bytes += part;
    count -= part;
  }
}

void emitByte(OutputBatch& batch, unsigned char byte) { emitBytes(batch, &byte, 1); }

}  // namespace brax
