// Large blocks beneath the 256-byte buffer of an output replaced whole. Such
// an output is invisible until it is put in place, so nobody can watch it
// grow: its bytes reach the OS in blocks of 64 KiB instead of a write call
// per 256 bytes. The log, the console and an output written in place (a
// device, a link, a FIFO) keep the 256-byte hand-over, since other programs
// may watch those as they grow. While the list is written, its blocks are
// also started on their way to the disk every few MB, so that the sync
// before it is put in place waits for little.
#pragma once

namespace brax {

struct TextFile;

// One block of the pool (write_block.cpp); a TextFile points at the one it
// holds.
struct WriteBlock;

// Gives the file a free block from a small fixed pool. False when none is
// free: the file then keeps the 256-byte hand-over.
bool takeWriteBlock(TextFile& file);

// Returns the file's block to the pool; bytes it still holds are dropped.
// Nothing when the file has none.
void releaseWriteBlock(TextFile& file);

// The output step of a file with a block: the buffered bytes move into the
// block, and a full block is written. A block the OS takes only in part
// sets 101 and is dropped, as the 256-byte output step drops its bytes.
void blockOutputStep(TextFile& file);

// Hands every byte the block holds to the OS now (101 when fewer are
// taken). Nothing when the file has no block.
void writeBlockOut(TextFile& file);

}  // namespace brax
