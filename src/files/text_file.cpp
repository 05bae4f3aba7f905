// The pending I/O code, the steps of each kind of file, and opening and
// closing text files.
#include "files/text_file.h"

#include <cstring>

#include "base/error_numbers.h"
#include "files/large_buffer.h"
#include "files/text_file_device.h"

namespace brax {
namespace {

// What the files of the process share.
struct FileTable {
  std::uint16_t pendingCode = 0;
  os::Handle standardHandles[3] = {
      os::standardHandle(os::StandardStream::input),
      os::standardHandle(os::StandardStream::output),
      os::standardHandle(os::StandardStream::error),
  };
  // Files open for writing by name, for writeOutOpenFiles.
  TextFile* openFiles = nullptr;
} files;

bool listed(const TextFile& file) { return file.previousOpen != nullptr || files.openFiles == &file; }

void enlist(TextFile& file) {
  if (listed(file)) return;
  file.nextOpen = files.openFiles;
  if (files.openFiles != nullptr) files.openFiles->previousOpen = &file;
  files.openFiles = &file;
}

void delist(TextFile& file) {
  if (!listed(file)) return;
  if (file.previousOpen != nullptr) {
    file.previousOpen->nextOpen = file.nextOpen;
  } else {
    files.openFiles = file.nextOpen;
  }
  if (file.nextOpen != nullptr) file.nextOpen->previousOpen = file.previousOpen;
  file.previousOpen = nullptr;
  file.nextOpen = nullptr;
}

void fileInputStep(TextFile& file) {
  std::int32_t count = 0;
  std::uint16_t code = os::readFile(file.osFile.handle, file.buffer, file.capacity, &count);
  if (code != 0) {
    setIoCode(code);
    count = 0;  // a failed read counts as the end of the data
  }
  file.end = count;
  file.position = 0;
}

// Releases the handle without putting a replacement in place; what its
// buffer still holds is dropped with it.
void dropFileHandle(TextFile& file) {
  releaseLargeBuffer(file);
  if (file.osFile.kind != os::FileType::character) os::discardFile(file.osFile);
  file.osFile.handle = os::kNoHandle;
}

// A replacement is put in place only when everything before reached it: a
// code pending from the output step leaves the old file as it was.
void fileCloseStep(TextFile& file) {
  if (ioPending()) {
    dropFileHandle(file);
    return;
  }
  releaseLargeBuffer(file);
  std::uint16_t code = releaseFileHandle(file.osFile);
  if (code != 0) setIoCode(code);
}

void fileOpenStep(TextFile& file) {
  bool reading = file.mode == FileMode::reading;
  bool replacing = file.mode == FileMode::replacing;
  os::File& opened = file.osFile;
  opened.handle = os::kNoHandle;
  if (file.name.empty()) {
    takeStandardStream(reading ? os::StandardStream::input : os::StandardStream::output, opened);
  } else {
    char path[BoundedText::kCapacity + 1];
    std::memcpy(path, file.name.data(), static_cast<std::size_t>(file.name.length()));
    path[file.name.length()] = '\0';
    os::OpenMode openMode = reading                            ? os::OpenMode::read
                            : file.mode == FileMode::appending ? os::OpenMode::appendWrite
                            : file.mode == FileMode::replacing ? os::OpenMode::replaceWrite
                            : file.mode == FileMode::creatingNew ? os::OpenMode::createNew
                                                               : os::OpenMode::createWrite;
    if (std::uint16_t code = os::openFile(path, openMode, opened); code != 0) setIoCode(code);
  }
  if ((file.mode == FileMode::appending || file.mode == FileMode::replacing ||
       file.mode == FileMode::creatingNew) &&
      opened.handle != os::kNoHandle) {
    file.mode = FileMode::writing;
  }

  file.flushEveryLine = false;
  if (reading) {
    if (opened.handle != os::kNoHandle && opened.kind == os::FileType::disk) takeLargeBuffer(file);
  } else {
    // Character devices (terminal, null device) get every line at once;
    // disk files only when the buffer is full or at close.
    file.flushEveryLine = !ioPending() && opened.kind == os::FileType::character;
    // Nobody sees a replaced output before it is whole: large blocks.
    if (replacing && !ioPending() && opened.replacing) takeLargeBuffer(file);
  }
}

// A supplied device has no handle to open; every way of writing is writing.
void suppliedOpenStep(TextFile& file) {
  file.osFile.handle = os::kNoHandle;
  if (file.mode != FileMode::reading) file.mode = FileMode::writing;
}

// Opening a file on an open handle opens it by its name like any other (an
// empty name: a standard stream), so from then on it is a named file.
void openStep(TextFile& file) {
  switch (file.kind) {
    case FileKind::openHandle:
      file.kind = FileKind::named;
      fileOpenStep(file);
      return;
    case FileKind::named:
      fileOpenStep(file);
      return;
    case FileKind::supplied:
      suppliedOpenStep(file);
      return;
  }
}

// `putInPlace` false drops a named file's handle without putting a
// replacement in place. Files on handles opened before them release
// nothing: close only marks them closed.
void closeStep(TextFile& file, bool putInPlace) {
  switch (file.kind) {
    case FileKind::named:
      if (putInPlace) {
        fileCloseStep(file);
      } else {
        dropFileHandle(file);
      }
      return;
    case FileKind::openHandle:
      return;
    case FileKind::supplied:
      file.osFile.handle = os::kNoHandle;
      return;
  }
}

void openAs(TextFile& file, FileMode target) {
  if (ioPending()) return;
  if (file.mode == FileMode::unbound) {
    setIoCode(kFileNotBound);
    return;
  }
  if (file.mode == FileMode::reading || file.mode == FileMode::writing) close(file);  // whatever it reports
  file.mode = target;
  file.position = 0;
  file.end = 0;
  openStep(file);
  if (ioPending()) {
    // Also after a successful open behind a failed implicit close: the file
    // ends closed, so it must not keep the handle (and its lock).
    if (file.osFile.handle != os::kNoHandle) closeStep(file, true);
    file.osFile.handle = os::kNoHandle;
    file.mode = FileMode::closed;
    return;
  }
  if (file.mode == FileMode::writing && file.kind == FileKind::named) enlist(file);
}

}  // namespace

// --- pending I/O code -------------------------------------------------------

std::uint16_t ioStatus() {
  std::uint16_t code = files.pendingCode;
  files.pendingCode = 0;
  return code;
}

void setIoCode(std::uint16_t code) { files.pendingCode = code; }

bool ioPending() { return files.pendingCode != 0; }

// --- shared with the record files -------------------------------------------

void takeStandardStream(os::StandardStream stream, os::File& file) {
  os::borrowHandle(files.standardHandles[static_cast<int>(stream)], file);
}

void transferBuffer(TextFile& file) {
  bool reading = file.mode == FileMode::reading;
  switch (file.kind) {
    case FileKind::named:
      if (reading) {
        fileInputStep(file);
      } else if (holdsLargeBuffer(file)) {  // only an output replaced whole
        largeOutputStep(file);
      } else {
        writeBufferToHandle(file);
      }
      return;
    case FileKind::openHandle:
      if (reading) {
        fileInputStep(file);
        return;
      }
      break;
    case FileKind::supplied:
      break;
  }
  if (file.suppliedStep != nullptr) {
    file.suppliedStep(file);
  } else if (!reading) {
    file.position = 0;  // no output step: the bytes are dropped
  }
}

std::uint16_t releaseFileHandle(os::File& file) {
  std::uint16_t code = 0;
  if (file.kind != os::FileType::character) code = os::closeFile(file);
  file.handle = os::kNoHandle;
  return code;
}

void setStandardHandles(os::Handle input, os::Handle output, os::Handle error) {
  files.standardHandles[0] = input;
  files.standardHandles[1] = output;
  files.standardHandles[2] = error;
}

// --- text files -------------------------------------------------------------

TextFile::~TextFile() {
  delist(*this);
  releaseLargeBuffer(*this);
}

void bind(TextFile& file, const BoundedText& name) {
  delist(file);  // an open file is forgotten, not closed
  releaseLargeBuffer(file);
  file.osFile = os::File{};
  file.mode = FileMode::closed;
  file.position = 0;
  file.end = 0;
  file.kind = FileKind::named;
  file.flushEveryLine = false;
  file.wholeWrites = false;
  file.suppliedStep = nullptr;
  file.name = name;
}

void openRead(TextFile& file) { openAs(file, FileMode::reading); }
void openWrite(TextFile& file) { openAs(file, FileMode::writing); }
void openAppend(TextFile& file) { openAs(file, FileMode::appending); }
void openReplace(TextFile& file) { openAs(file, FileMode::replacing); }
void openNew(TextFile& file) { openAs(file, FileMode::creatingNew); }

namespace {

// close and abandon: they differ only in whether a replacement is put in
// place of the old file.
void closeFile(TextFile& file, bool putInPlace) {
  if (ioPending()) return;
  if (file.mode != FileMode::reading && file.mode != FileMode::writing) {
    setIoCode(kFileNotOpen);
    return;
  }
  // A new list that is dropped takes its buffered bytes with it.
  if (file.mode == FileMode::writing && (putInPlace || !replacedWhole(file))) transferBuffer(file);
  // A file on a standard handle keeps the handle (the seam never releases
  // it) but gives back a large buffer it read standard input with. The
  // buffer's failure code, if any, stays pending, and the file is closed
  // all the same.
  closeStep(file, putInPlace);
  file.mode = FileMode::closed;
  file.position = 0;
  file.end = 0;
  delist(file);
}

}  // namespace

void close(TextFile& file) { closeFile(file, true); }

void abandon(TextFile& file) { closeFile(file, false); }

void bindOpenHandle(TextFile& file, os::Handle handle, FileMode mode, void (*output)(TextFile& file),
                    bool flushEveryLine) {
  bind(file, BoundedText());
  os::borrowHandle(handle, file.osFile);
  bool reading = mode == FileMode::reading;
  file.mode = reading ? FileMode::reading : FileMode::writing;
  file.kind = FileKind::openHandle;
  if (!reading) {
    file.suppliedStep = output;
    file.flushEveryLine = flushEveryLine;
  }
}

void bindDevice(TextFile& file, const BoundedText& name, void (*step)(TextFile& file)) {
  bind(file, name);
  file.kind = FileKind::supplied;
  file.suppliedStep = step;
}

void writeBufferToHandle(TextFile& file) {
  std::int32_t held = file.position;
  file.position = 0;  // unwritten bytes are dropped
  if (held <= 0) return;
  std::int32_t written = 0;
  os::writeFile(file.osFile.handle, file.buffer, held, &written);
  if (written < held) {
    setIoCode(kShortWrite);  // in place of whatever the OS said
    // Half an entry in the log would run on into the next run's first.
    if (file.wholeWrites && written > 0) os::takeBackWrite(file.osFile.handle, written);
  }
}

void writeOutOpenFiles() {
  setIoCode(0);
  for (TextFile* file = files.openFiles; file != nullptr;) {
    TextFile* next = file->nextOpen;
    if (file->mode == FileMode::writing && replacedWhole(*file)) abandon(*file);
    setIoCode(0);
    file = next;
  }
  for (TextFile* file = files.openFiles; file != nullptr; file = file->nextOpen) {
    if (file->mode == FileMode::writing) transferBuffer(*file);
  }
  setIoCode(0);
}

bool replacedWhole(const TextFile& file) {
  return file.kind == FileKind::named && file.mode == FileMode::writing && file.osFile.replacing;
}

bool copiedIntoPlace(const TextFile& file) { return replacedWhole(file) && file.osFile.replacement.copyInPlace; }

bool leftCut(const TextFile& file) { return file.osFile.leftCut; }

bool isDiskFile(const TextFile& file) {
  return file.osFile.handle != os::kNoHandle && file.osFile.kind == os::FileType::disk;
}

}  // namespace brax
