// Read-ahead beneath the text files' 256-byte buffer: a disk file opened for
// reading is read in 64 KiB blocks and its refills are served from them. A
// file held exclusively cannot change under us, so nothing observable
// changes; pipes, terminals and devices are read exactly as asked.
#pragma once

#include <cstdint>

#include "os/os_file.h"

namespace brax {

struct TextFile;

// Gives the file a block when one is free; without one it is read as asked.
void startReadAhead(const TextFile& file);

// Returns the file's block to the pool (nothing when it has none).
void stopReadAhead(const TextFile& file);

// Reads up to `capacity` bytes of the file's open handle, from its block
// when it has one; the same contract as os::readFile.
std::uint16_t readAhead(const TextFile& file, os::Handle handle, void* buffer, std::int32_t capacity,
                        std::int32_t* count);

}  // namespace brax
