// Replacing an output on Windows. The new list is created with CREATE_NEW
// and share mode 0 under a name with a unique suffix, so it is always a file
// this run made, and no other program can open it while we write it. A
// killed run's leftover is removed by the next run: a live run holds its new
// list with share mode 0, so DeleteFileA fails on it and it stays. The whole
// list is put in place in one step: ReplaceFileA over an old list (it keeps
// the old list's attributes and security), MoveFileExA where there is none.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "base/error_numbers.h"
#include "platform/error_codes_win32.h"
#include "os/os_file_platform.h"
#include "os/replacement.h"
#include "os/replacement_platform.h"

namespace brax::os {
namespace {

constexpr int kMostNameTries = 16;

HANDLE windowsHandle(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

// The folder part of `path` with its last separator ("" for a bare name),
// and where the file's own name starts.
std::size_t folderLength(const char* path) {
  std::size_t length = 0;
  for (std::size_t i = 0; path[i] != '\0'; ++i) {
    if (path[i] == '\\' || path[i] == ':') length = i + 1;
  }
  return length;
}

void lowerAscii(const char* text, char* out, std::size_t capacity) {
  std::size_t i = 0;
  for (; text[i] != '\0' && i + 1 < capacity; ++i) {
    char c = text[i];
    out[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  out[i] = '\0';
}

// Names are case-blind here: a leftover made under another spelling of the
// list's name is a leftover all the same.
bool isLeftoverName(const char* candidate, const char* fileName) {
  char lowerCandidate[MAX_PATH + 1];
  char lowerFile[MAX_PATH + 1];
  lowerAscii(candidate, lowerCandidate, sizeof lowerCandidate);
  lowerAscii(fileName, lowerFile, sizeof lowerFile);
  return isBesideNameOf(lowerCandidate, lowerFile);
}

// Removes killed runs' new lists beside `path`. Only plain files go; a file
// another run still writes is held with share mode 0, and DeleteFileA fails
// on it.
void removeLeftovers(const char* path) {
  std::size_t folder = folderLength(path);
  const char* fileName = path + folder;
  char pattern[kPlatformNameCapacity];
  if (folder + 2 > sizeof pattern) return;
  std::memcpy(pattern, path, folder);
  pattern[folder] = '*';
  pattern[folder + 1] = '\0';
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA(pattern, &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if ((entry.dwFileAttributes & kNotPlain) != 0 || !isLeftoverName(entry.cFileName, fileName)) continue;
    char leftover[kPlatformNameCapacity];
    std::size_t nameLength = std::strlen(entry.cFileName);
    if (folder + nameLength + 1 > sizeof leftover) continue;
    std::memcpy(leftover, path, folder);
    std::memcpy(leftover + folder, entry.cFileName, nameLength + 1);
    DeleteFileA(leftover);
  } while (FindNextFileA(search, &entry));
  FindClose(search);
}

std::uint64_t uniqueNumber(int attempt) {
  static std::uint64_t counter = 0;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  std::uint64_t mixed = static_cast<std::uint64_t>(GetCurrentProcessId()) << 40 ^
                        static_cast<std::uint64_t>(now.QuadPart) ^ GetTickCount64() << 20;
  return mixed * 0x9E3779B97F4A7C15ULL + ++counter + static_cast<std::uint64_t>(attempt);
}

// A folder that takes no new file (or no name this long): the list is then
// written in place.
bool folderRefusesNewFile(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT || error == ERROR_FILENAME_EXCED_RANGE ||
         error == ERROR_INVALID_NAME || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_PARAMETER;
}

// Someone holds the old list (or its name) for a moment.
bool isBriefHold(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_ACCESS_DENIED;
}

// One try at naming the new list: over the old list, or where there is none.
// Returns 0 or the Windows error. *overOld turns false once the old list is
// gone: ReplaceFileA without a backup name that cannot rename the new list
// has already removed the old one.
DWORD placeOnce(const char* newPath, const char* path, bool* overOld) {
  if (*overOld) {
    // Full names where they fit: Wine finds no folder for its temporary name
    // in a bare file name (error 267).
    char fullPath[MAX_PATH + 1];
    char fullNewPath[MAX_PATH + 1];
    DWORD pathLength = GetFullPathNameA(path, sizeof fullPath, fullPath, nullptr);
    DWORD newLength = GetFullPathNameA(newPath, sizeof fullNewPath, fullNewPath, nullptr);
    bool full = pathLength != 0 && pathLength < sizeof fullPath && newLength != 0 && newLength < sizeof fullNewPath;
    // No backup name, no flags: a list whose attributes or security cannot
    // be carried over is not replaced.
    if (ReplaceFileA(full ? fullPath : path, full ? fullNewPath : newPath, nullptr, 0, nullptr, nullptr)) return 0;
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_UNABLE_TO_MOVE_REPLACEMENT) return error;
    *overOld = false;
  }
  if (MoveFileExA(newPath, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
  return GetLastError();
}

}  // namespace

std::uint16_t holdOldList(const char* path, Handle* old, ReplaceWay* way) {
  *old = kNoHandle;
  *way = ReplaceWay::beside;
  SECURITY_ATTRIBUTES security{};
  security.nLength = sizeof security;
  security.bInheritHandle = TRUE;
  // A link is looked at, not followed: replacing it would cut the link.
  HANDLE held = CreateFileA(path, GENERIC_WRITE, 0, &security, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return 0;  // no old list
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return kSharingViolation;
    // Anything else (a folder, a read-only list, a missing folder) is left
    // to the open in place to report.
    *way = ReplaceWay::inPlace;
    return 0;
  }
  // A device, a folder, a link or a file with several names stays what it
  // is: it is written in place.
  BY_HANDLE_FILE_INFORMATION info{};
  constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  if (GetFileType(held) != FILE_TYPE_DISK || !GetFileInformationByHandle(held, &info) ||
      (info.dwFileAttributes & kNotPlain) != 0 || info.nNumberOfLinks != 1) {
    CloseHandle(held);
    *way = ReplaceWay::inPlace;
    return 0;
  }
  *old = reinterpret_cast<Handle>(held);
  return 0;
}

std::uint16_t createBeside(const char* path, char* newPath, std::size_t capacity, Handle* created,
                           bool* refused) {
  *created = kNoHandle;
  *refused = false;
  removeLeftovers(path);
  // Not inherited: a child process holding the new list would keep it from
  // being put in place.
  for (int attempt = 0; attempt < kMostNameTries; ++attempt) {
    // The long form keeps the list's name; where it would pass the longest
    // path the A calls take, the short form.
    std::size_t pathLength = std::strlen(path);
    std::size_t kept = pathLength + kBesideSuffixLength < MAX_PATH ? pathLength : folderLength(path);
    if (!besideName(path, kept, uniqueNumber(attempt), newPath, capacity) || std::strlen(newPath) >= MAX_PATH) {
      *refused = true;
      return 0;
    }
    HANDLE file = CreateFileA(newPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      *created = reinterpret_cast<Handle>(file);
      return 0;
    }
    DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
    if (folderRefusesNewFile(error)) {
      *refused = true;
      return 0;
    }
    return codeFromError(error);
  }
  return kAccessDenied;  // every name taken
}

// ReplaceFileA carries the old list's attributes and security over; a list
// with no old one gets what the folder gives a new file, as a plain create.
bool takeOverLooks(Handle, Handle) { return true; }

std::uint16_t putInPlace(Handle created, const char* newPath, Handle old, const char* path) {
  // On disk before it is named: after a crash the name holds the old list
  // or the new one, whole. Its time is already set: the handle's last act.
  DWORD error = FlushFileBuffers(windowsHandle(created)) ? 0 : GetLastError();
  // ReplaceFileA opens both files itself; ours must be closed first.
  CloseHandle(windowsHandle(created));
  bool overOld = old != kNoHandle;
  releaseHandle(old);
  if (error == 0) {
    // A scanner that opens the old list just as it is replaced (our
    // handles are closed by then) is waited out.
    for (int pause : kBriefHoldPauses) {
      error = placeOnce(newPath, path, &overOld);
      if (error == 0 || !isBriefHold(error)) break;
      pauseMilliseconds(pause);
    }
  }
  if (error == 0) return 0;
  // With the old list gone, the new one is the only list left: it stays
  // beside, and the next run converts the list again.
  if (old == kNoHandle || overOld) DeleteFileA(newPath);
  return codeFromError(error);
}

void removeBeside(Handle created, const char* newPath, Handle old) {
  CloseHandle(windowsHandle(created));
  DeleteFileA(newPath);
  releaseHandle(old);
}

}  // namespace brax::os
