// Large buffers for the files nobody watches byte by byte: a disk file
// opened for reading (held exclusively, so it cannot change under us) is
// read 64 KiB at a time, and an output replaced whole (invisible until it
// is put in place) reaches the OS 64 KiB at a time. Lines are read from and
// written into the large buffer itself, so no byte is copied twice. A log on
// disk takes one too, so that each entry reaches the OS in one write (it is
// handed over at every entry's end). An output written in place through a
// private file is replaced whole as far as the files see (the private file
// is copied into it, in large blocks, once finished). The console, pipes,
// devices and an output written in place directly keep the 256-byte
// buffer: other programs may watch those as they grow, and a pipe or
// device is read exactly as asked.
#pragma once

namespace brax {

struct TextFile;

// Gives the file a buffer from a small fixed pool (memory stays the same
// whatever the list size). False when none is free: the file keeps its own
// 256 bytes.
bool takeLargeBuffer(TextFile& file);

// Whether the file holds a large buffer.
bool holdsLargeBuffer(const TextFile& file);

// Gives the file its own 256 bytes back; bytes the large buffer still holds
// are dropped. Nothing when the file has no large buffer.
void releaseLargeBuffer(TextFile& file);

// The output step of an output replaced whole: every byte held is written
// (101 when fewer are taken, and they are dropped), and every few MB the
// bytes written so far are started on their way to the disk, so that the
// sync before the list is put in place waits for little.
void largeOutputStep(TextFile& file);

}  // namespace brax
