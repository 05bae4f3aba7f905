// The file seam on Windows: the calls as named, share mode 0 on every open
// by name, and the Windows error numbers stored as the text files keep them.
// Waiting out brief holders and replacing outputs are portable (os_file.cpp,
// replacement.cpp); replacement_win32.cpp holds the replacing steps.
#include <windows.h>

#include <cstring>

#include "platform/error_codes_win32.h"
#include "platform/later_windows_calls_win32.h"
#include "os/os_file.h"
#include "os/os_file_platform.h"

namespace brax::os {
namespace {

HANDLE windowsHandle(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
Handle ownHandle(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

// The name with every '/' as '\'; false when it does not fit.
bool windowsName(const char* name, char* out, std::size_t capacity) {
  std::size_t length = std::strlen(name);
  if (length >= capacity) return false;
  for (std::size_t i = 0; i < length; ++i) out[i] = name[i] == '/' ? '\\' : name[i];
  out[length] = '\0';
  return true;
}

}  // namespace

// Windows finds names itself, case-blind and through links: the place is
// the full name alone.
std::uint16_t platformName(const char* name, Place& place) {
  // Longer names than MAX_PATH would need the "\\?\" form, which takes
  // neither '/' nor relative names.
  constexpr std::size_t kCapacity = sizeof place.name;
  std::size_t limit = kCapacity < MAX_PATH + 1 ? kCapacity : MAX_PATH + 1;
  if (!windowsName(name, place.name, limit)) {
    place.name[0] = '\0';
    return codeFromError(ERROR_FILENAME_EXCED_RANGE);
  }
  return 0;
}

void releasePlace(Place& /*place*/) {}

std::uint16_t openOnce(Place& place, OpenMode mode, Handle* handle) {
  const char* path = place.name;
  *handle = kNoHandle;
  DWORD access = mode == OpenMode::read ? GENERIC_READ : GENERIC_WRITE;
  DWORD disposition = mode == OpenMode::createWrite ? CREATE_ALWAYS
                      : mode == OpenMode::createNew ? CREATE_NEW
                                                    : OPEN_EXISTING;
  SECURITY_ATTRIBUTES security{};
  security.nLength = sizeof security;
  security.lpSecurityDescriptor = nullptr;
  security.bInheritHandle = TRUE;
  // Share mode 0: no other handle, of this process or another, may hold
  // the file while we do.
  // The log's modes write through: each write is on disk when it returns,
  // so a power loss keeps every entry written before it whole, in order.
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (mode == OpenMode::createNew || mode == OpenMode::appendWrite) flags |= FILE_FLAG_WRITE_THROUGH;
  HANDLE opened = CreateFileA(path, access, 0, &security, disposition, flags, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return openErrorCode(GetLastError());
  if (mode == OpenMode::appendWrite) {
    if (SetFilePointer(opened, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR) {
      std::uint16_t code = lastErrorCode();
      CloseHandle(opened);
      return code;
    }
  }
  *handle = ownHandle(opened);
  return 0;
}

void releaseHandle(Handle handle) {
  HANDLE windows = windowsHandle(handle);
  if (windows == INVALID_HANDLE_VALUE || windows == nullptr) return;
  CloseHandle(windows);
}

void pauseMilliseconds(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

std::uint16_t readFile(Handle handle, void* buffer, std::int32_t capacity, std::int32_t* count) {
  *count = 0;
  if (capacity <= 0) return 0;
  DWORD got = 0;
  if (!ReadFile(windowsHandle(handle), buffer, static_cast<DWORD>(capacity), &got, nullptr)) {
    // A pipe whose writer is gone has simply ended.
    if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
    return lastErrorCode();
  }
  *count = static_cast<std::int32_t>(got);
  return 0;
}

std::uint16_t writeFile(Handle handle, const void* bytes, std::int32_t count, std::int32_t* written) {
  *written = 0;
  if (count <= 0) return 0;
  DWORD put = 0;
  BOOL done = WriteFile(windowsHandle(handle), bytes, static_cast<DWORD>(count), &put, nullptr);
  *written = static_cast<std::int32_t>(put);
  return done ? 0 : lastErrorCode();
}

std::uint16_t seekFile(Handle handle, std::int64_t distance, SeekFrom from, std::int64_t* position) {
  DWORD method = from == SeekFrom::begin ? FILE_BEGIN : from == SeekFrom::current ? FILE_CURRENT : FILE_END;
  LONG high = static_cast<LONG>(distance >> 32);
  DWORD low = SetFilePointer(windowsHandle(handle), static_cast<LONG>(distance & 0xFFFFFFFF), &high, method);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
    *position = 0;
    return lastErrorCode();
  }
  *position = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<DWORD>(high)) << 32) | low);
  return 0;
}

std::uint16_t takeBackWrite(Handle handle, std::int32_t count) {
  std::int64_t start = 0;
  if (std::uint16_t code = seekFile(handle, -static_cast<std::int64_t>(count), SeekFrom::current, &start); code != 0)
    return code;
  return SetEndOfFile(windowsHandle(handle)) ? 0 : lastErrorCode();
}

FileType fileType(Handle handle) {
  switch (GetFileType(windowsHandle(handle))) {
    case FILE_TYPE_DISK:
      return FileType::disk;
    case FILE_TYPE_CHAR:
      return FileType::character;
    case FILE_TYPE_PIPE:
      return FileType::pipe;
    default:
      return FileType::unknown;
  }
}

bool fileStamp(Handle handle, FileStamp* stamp) {
  LARGE_INTEGER size;
  FILETIME written;
  if (!GetFileSizeEx(windowsHandle(handle), &size) ||
      !GetFileTime(windowsHandle(handle), nullptr, nullptr, &written)) {
    return false;
  }
  stamp->size = size.QuadPart;
  stamp->modified = static_cast<std::int64_t>(static_cast<std::uint64_t>(written.dwHighDateTime) << 32 |
                                              written.dwLowDateTime);
  // The change time moves with every change, also one whose writer put the
  // size and the last-write time back. Not every file system keeps one.
  FileBasics basic{};
  stamp->changed = readFileBasics(windowsHandle(handle), &basic) ? basic.changed.QuadPart : 0;
  return true;
}

Handle standardHandle(StandardStream stream) {
  DWORD which = stream == StandardStream::input    ? STD_INPUT_HANDLE
                : stream == StandardStream::output ? STD_OUTPUT_HANDLE
                                                   : STD_ERROR_HANDLE;
  return ownHandle(GetStdHandle(which));
}

std::uint16_t listDirectory(const char* directory, void (*visit)(const ListedEntry& entry, void* context),
                            void* context) {
  char pattern[MAX_PATH + 3];
  if (!windowsName(directory, pattern, sizeof pattern - 2)) return codeFromError(ERROR_FILENAME_EXCED_RANGE);
  std::size_t length = std::strlen(pattern);
  if (length > 0 && pattern[length - 1] != '\\' && pattern[length - 1] != ':') pattern[length++] = '\\';
  pattern[length++] = '*';
  pattern[length] = '\0';
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA(pattern, &entry);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? 0 : codeFromError(error);  // an empty listing
  }
  do {
    const char* name = entry.cFileName;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    visit(ListedEntry{name, &entry}, context);
  } while (FindNextFileA(search, &entry));
  FindClose(search);
  return 0;
}

// The folder's record of the file: a file another program holds keeps its
// time here, where opening it would fail.
std::int64_t listedModified(const ListedEntry& listed) {
  const auto& entry = *static_cast<const WIN32_FIND_DATAA*>(listed.platformEntry);
  if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return 0;
  return static_cast<std::int64_t>(static_cast<ULONGLONG>(entry.ftLastWriteTime.dwHighDateTime) << 32 |
                                   entry.ftLastWriteTime.dwLowDateTime);
}

// Windows's lazy writer starts writing a file's pages on its own; the
// FlushFileBuffers before a list is put in place waits for the rest.
void startWriteback(Handle, std::int64_t, std::int64_t) {}

}  // namespace brax::os
