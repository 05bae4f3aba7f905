// Record files: opened only to test for a file and to measure it.
#include <cstring>

#include "base/checks.h"
#include "base/error_numbers.h"
#include "files/text_file.h"
#include "files/text_file_device.h"

namespace brax {

void bind(RecordFile& file, const BoundedText& name) {
  file.osFile = os::File{};  // an open file is forgotten, not closed
  file.mode = FileMode::closed;
  file.recordSize = 0;
  file.name = name;
}

void openRecords(RecordFile& file, std::int32_t recordSize) {
  if (ioPending()) return;
  if (file.mode == FileMode::reading) close(file);
  if (file.mode == FileMode::unbound) {
    setIoCode(kFileNotBound);
    return;
  }
  // No run opens records of size 0 (it measures in bytes and tests with
  // the default); the guard keeps recordCount from dividing by zero.
  if (recordSize == 0) {
    setIoCode(kRecordSizeZero);
    return;
  }
  if (file.name.empty()) {
    takeStandardStream(os::StandardStream::input, file.osFile);
  } else {
    char path[BoundedText::kCapacity + 1];
    std::memcpy(path, file.name.data(), static_cast<std::size_t>(file.name.length()));
    path[file.name.length()] = '\0';
    std::uint16_t code = os::openFile(path, os::OpenMode::read, file.osFile);
    if (code != 0) {
      setIoCode(code);
      return;
    }
  }
  file.mode = FileMode::reading;
  file.recordSize = recordSize;
}

std::int64_t recordCount(RecordFile& file) {
  if (ioPending()) return 0;
  if (file.mode != FileMode::reading) {
    setIoCode(kFileNotOpen);
    return 0;
  }
  std::int64_t saved = 0;
  std::int64_t size = 0;
  std::int64_t back = 0;
  std::uint16_t code = os::seekFile(file.osFile.handle, 0, os::SeekFrom::current, &saved);
  if (code == 0) code = os::seekFile(file.osFile.handle, 0, os::SeekFrom::end, &size);
  if (code == 0) code = os::seekFile(file.osFile.handle, saved, os::SeekFrom::begin, &back);
  if (code != 0) {
    setIoCode(code);
    return 0;
  }
  return size / file.recordSize;
}

void close(RecordFile& file) {
  if (ioPending()) return;
  if (file.mode != FileMode::reading) {
    setIoCode(kFileNotOpen);
    return;
  }
  releaseFileHandle(file.osFile);  // also a standard handle: the seam keeps those open; read-only, no error
  file.mode = FileMode::closed;
}

bool measureFile(const BoundedText& name, std::int64_t* size) {
  *size = 0;
  if (name.empty()) return false;
  RecordFile file;
  bind(file, name);
  openRecords(file, 1);
  if (ioStatus() != 0) return false;
  *size = recordCount(file);
  checkIo();
  close(file);
  checkIo();
  return true;
}

namespace {

// The code of opening the name for reading and closing it again.
std::uint16_t openAndCloseCode(const BoundedText& name) {
  RecordFile file;
  bind(file, name);
  openRecords(file, 128);
  close(file);
  return ioStatus();
}

}  // namespace

bool fileExists(const BoundedText& name) { return !name.empty() && openAndCloseCode(name) == 0; }

bool filePresent(const BoundedText& name) {
  if (name.empty()) return false;
  std::uint16_t code = openAndCloseCode(name);
  return code == 0 || code == kAccessDenied;
}

}  // namespace brax
