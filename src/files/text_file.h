// Line-oriented text files with a 256-byte buffer (a large one where
// nobody watches, see large_buffer.h), and record files used to test for
// and measure files. Failures never throw: they leave a pending I/O code
// (below).
#pragma once

#include <cstdint>
#include <string_view>

#include "base/bounded_text.h"
#include "os/os_file.h"

namespace brax {

// Appending, replacing and creating new exist only during an open: the file
// is then writing.
enum class FileMode : std::uint8_t { unbound, closed, reading, writing, appending, replacing, creatingNew };

struct TextFile;

// What stands behind a text file; its steps are chosen by kind.
enum class FileKind : std::uint8_t {
  named,       // opened by name: a disk file, a device, a pipe, or a standard
               // stream for an empty name
  openHandle,  // bound to a handle opened before it (standard streams, the
               // console): its output step comes from the binder, and close
               // releases nothing
  supplied,    // steps supplied from outside (tests, fuzzing): opening and
               // closing touch no handle
};
struct TextFile {
  static constexpr std::int32_t kBufferSize = 256;
  static constexpr std::int32_t kLargeBufferSize = 64 * 1024;

  TextFile() = default;
  // A file still open for writing leaves the list of writeOutOpenFiles.
  ~TextFile();
  // Not copied: the list of open files points at each file by address.
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  os::File osFile;  // its handle, kind and, replaced whole, the old list
  FileMode mode = FileMode::unbound;
  std::int32_t position = 0;  // reading: next byte; writing: bytes held
  std::int32_t end = 0;       // reading: valid bytes in the buffer
  // The file's own 256 bytes, or a large buffer (large_buffer.h) for a disk
  // file read and an output replaced whole.
  unsigned char* buffer = ownBuffer;
  std::int32_t capacity = kBufferSize;
  unsigned char ownBuffer[kBufferSize];
  // An output in a large buffer: bytes handed to the OS, and the first of
  // them not yet started on its way to the disk.
  std::int64_t handedOver = 0;
  std::int64_t writebackFrom = 0;
  FileKind kind = FileKind::named;
  // Every line end hands the buffer to the output step: character devices,
  // the console, the report streams.
  bool flushEveryLine = false;
  // A write that fails part-way is taken back out of the file (the log:
  // each entry is one write, whole or not there).
  bool wholeWrites = false;
  // The output step of a file on an open handle (the console's lives above
  // the files), or the input or output step of a supplied device.
  void (*suppliedStep)(TextFile& file) = nullptr;
  BoundedText name;

  // Links in the list of files open for writing by name.
  TextFile* previousOpen = nullptr;
  TextFile* nextOpen = nullptr;
};

struct RecordFile {
  os::File osFile;
  FileMode mode = FileMode::unbound;
  std::int32_t recordSize = 0;
  BoundedText name;
};

// --- pending I/O code -----------------------------------------------------
// A failed operation returns nothing: it leaves its code pending, one code
// for all files, and while it is pending the operations do nothing (bind
// and writeOutOpenFiles aside, and flush, which still hands a line-flushed
// file's buffer to its device). The caller clears it: ioStatus() where a
// failure is an answer (a list not found, a slot's event), checkIo()
// (base/checks.h) where it ends the run. There is no returned status by
// choice: a run of writes is written straight and checked once after, and
// a code nobody took still ends the run at the next checkIo.

// Returns the pending code and clears it.
std::uint16_t ioStatus();
// Sets the pending code (0 clears it). For devices and start-up.
void setIoCode(std::uint16_t code);
bool ioPending();

// --- text files -----------------------------------------------------------
void bind(TextFile& file, const BoundedText& name);
void openRead(TextFile& file);
void openWrite(TextFile& file);
void openAppend(TextFile& file);
// As openWrite, but where the platform can, the old file stays whole until
// close puts the new one in its place; a close after a failed write, and
// abandon, leave the old file as it was.
void openReplace(TextFile& file);
// As openWrite for a file that does not exist yet: an existing file is left
// as it is and the open fails (kFileExists).
void openNew(TextFile& file);
void close(TextFile& file);
// Closes without putting a replacement in place: the new list and what its
// buffer holds are dropped, the old file stays as it was (a file written in
// place keeps what it got, its buffer included).
void abandon(TextFile& file);
// Whether the open file is a new list that close puts in place of the old
// one; false for a file written in place.
bool replacedWhole(const TextFile& file);
// Whether the open file is a list written in place through a private file:
// close copies the new list into it (replacedWhole holds too, since until
// then the list stays as it was).
bool copiedIntoPlace(const TextFile& file);
// After a close that failed: whether it cut a list written in place while
// it copied the new list into it.
bool leftCut(const TextFile& file);
// Whether the open file is a regular disk file.
bool isDiskFile(const TextFile& file);

void readLine(TextFile& file, BoundedText& line);
// The same; `cut` tells whether the line held more than the 255 bytes kept.
void readLine(TextFile& file, BoundedText& line, bool& cut);
// Right after openRead: consumes a UTF-8 byte order mark (EF BB BF) that
// begins the file, as editors on Windows write it. Nothing else is read.
void skipUtf8Mark(TextFile& file);
bool atEnd(TextFile& file);
// Back to the first byte of a disk file open for reading, to read it once
// more (the handle stays held, so its bytes are the same).
void readFromStart(TextFile& file);

void writeText(TextFile& file, std::string_view text, std::int32_t width = 0);
void writeChar(TextFile& file, char byte);
void writeInt(TextFile& file, std::int32_t value);
void endLine(TextFile& file);
// Hands the buffer of a file flushed at every line end (the console, a
// character device) to its output step, also while a code is pending; a
// disk file's buffer stays.
void flush(TextFile& file);
// Hands what the buffer holds to the OS now (the output step), also for a
// disk file, which flush leaves alone.
void writeOut(TextFile& file);

// Binds a file to a handle that is already open (standard streams, the
// console): no open by name. Output files get `output` as output step (it
// may live above the files, as the console's does) and, when
// `flushEveryLine`, hand the buffer to it at every line end; `close` on them
// only marks them closed. Opening such a file opens it by its empty name, a
// standard stream.
void bindOpenHandle(TextFile& file, os::Handle handle, FileMode mode, void (*output)(TextFile& file),
                    bool flushEveryLine);

// Binds a file to a device supplied from outside (tests, fuzzing): `step`
// is its input step when opened for reading, its output step when opened for
// writing; opening and closing touch no handle.
void bindDevice(TextFile& file, const BoundedText& name, void (*step)(TextFile& file));

// The output step of a stream on an open handle: one write of the buffered
// bytes; 101 when fewer are taken, and then, for a file of whole writes,
// the bytes that were taken are taken back out of it. Empties the buffer
// either way.
void writeBufferToHandle(TextFile& file);

// The standard handles that close() never releases; set at start-up.
void setStandardHandles(os::Handle input, os::Handle output, os::Handle error);

// For the way out of a run cut short: every new list not yet put in place is
// dropped first (the old lists stay, and the room the new ones took is free
// again), then the buffered bytes of every other file open for writing by
// name (the log above all) go to the OS, errors ignored, so a log shows what
// happened before the end even on a disk that was full. Leaves no code
// pending.
void writeOutOpenFiles();

// --- record files ---------------------------------------------------------
void bind(RecordFile& file, const BoundedText& name);
// A record size of 0 sets 2 and opens nothing.
void openRecords(RecordFile& file, std::int32_t recordSize = 128);
std::int64_t recordCount(RecordFile& file);
void close(RecordFile& file);

// Size of the named file in bytes when it opens for reading (false, size 0,
// no code left, when it does not: missing, or held by another program past
// a brief wait); the steps after the open are checked.
bool measureFile(const BoundedText& name, std::int64_t* size);

// True when the name is not empty and the file opens for reading. A file
// that another handle holds open counts as absent. Leaves no I/O code.
bool fileExists(const BoundedText& name);

// True when the name is not empty and a file of that name is there, also
// one that another program holds (past a brief wait) or that may not be
// read: only a missing name is absent. Leaves no I/O code.
bool filePresent(const BoundedText& name);

}  // namespace brax
