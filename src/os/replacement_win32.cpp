// Replacing an output on Windows. The old list is opened through any link
// and held; the new list goes where that file really is (its folder, its
// long name, the spelling it has on disk), so a link stays a link, a short
// 8.3 name replaces the file it stands for, and a list keeps its spelling.
// The new list is created with CREATE_NEW and share mode 0 under a name
// with a unique suffix, so it is always a file this run made and no other
// program opens it while we write it; it takes the old list's attributes
// and security, and is put in place by one rename of its own handle over
// the old name, so the name never stands empty. Names are full "\\?\" names
// (wide_path_win32.h): no MAX_PATH limits where the new list can go. A
// killed run's leftover is removed by the next run; a live run holds its
// new list with share mode 0, so it cannot be opened for removal.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cwchar>

#include "base/error_numbers.h"
#include "platform/error_codes_win32.h"
#include "os/os_file_platform.h"
#include "os/replacement.h"
#include "os/replacement_platform.h"
#include "os/wide_path_win32.h"

namespace brax::os {
namespace {

// The longest file name a folder takes (Windows counts UTF-16 units, Linux
// under Wine UTF-8 bytes; UTF-8 is never the shorter).
constexpr std::size_t kLongestFileName = 255;

HANDLE windowsHandle(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The list's name is case-blind here, as Windows names are: a leftover made
// under another spelling of it is a leftover all the same. The mark and the
// digits are exactly ours.
bool isLeftoverName(const char* candidate, const char* fileName) {
  std::size_t length = std::strlen(fileName);
  std::size_t i = 0;
  while (i < length && candidate[i] != '\0' && lowerAscii(candidate[i]) == lowerAscii(fileName[i])) ++i;
  if (i < length) return isBesideNameOf(candidate, fileName);  // the short form, or none
  char respelt[kPlatformNameCapacity];
  std::size_t rest = std::strlen(candidate + length);
  if (length + rest + 1 > sizeof respelt) return false;
  std::memcpy(respelt, fileName, length);
  std::memcpy(respelt + length, candidate + length, rest + 1);
  return isBesideNameOf(respelt, fileName);
}

// Removes the file open as `file` (with DELETE access) when the handle goes;
// a read-only attribute would refuse that.
void removeOnClose(HANDLE file) {
  FILE_BASIC_INFO plain{};
  plain.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  SetFileInformationByHandle(file, FileBasicInfo, &plain, sizeof plain);
  FILE_DISPOSITION_INFO removal{};
  removal.DeleteFile = TRUE;
  SetFileInformationByHandle(file, FileDispositionInfo, &removal, sizeof removal);
}

// Removes the leftover `path` when it surely is one: a plain file with one
// name that nobody holds, and no link (Wine shows a Linux symbolic link as a
// plain file, but the file opened through it lies elsewhere).
void removeLeftover(const wchar_t* path) {
  HANDLE file = CreateFileW(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;  // held by a live run, or gone
  BY_HANDLE_FILE_INFORMATION info{};
  wchar_t where[kWidePathCapacity];
  constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
      (info.dwFileAttributes & kNotPlain) == 0 && info.nNumberOfLinks == 1 &&
      finalPathOf(file, where, kWidePathCapacity) && CompareStringOrdinal(where, -1, path, -1, TRUE) == CSTR_EQUAL) {
    removeOnClose(file);
  }
  CloseHandle(file);
}

// Removes killed runs' new lists beside the list at `place`.
void removeLeftovers(const wchar_t* place) {
  std::size_t folder = nameStart(place);
  char fileName[kPlatformNameCapacity];
  wchar_t pattern[kWidePathCapacity];
  if (!utf8FromWide(place + folder, fileName, sizeof fileName) || folder + 2 > kWidePathCapacity) return;
  std::wmemcpy(pattern, place, folder);
  pattern[folder] = L'*';
  pattern[folder + 1] = L'\0';
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(pattern, &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    char entryName[kPlatformNameCapacity];
    if ((entry.dwFileAttributes & kNotPlain) != 0 || !utf8FromWide(entry.cFileName, entryName, sizeof entryName) ||
        !isLeftoverName(entryName, fileName)) {
      continue;
    }
    wchar_t leftover[kWidePathCapacity];
    std::size_t nameLength = std::wcslen(entry.cFileName);
    if (folder + nameLength + 1 > kWidePathCapacity) continue;
    std::wmemcpy(leftover, place, folder);
    std::wmemcpy(leftover + folder, entry.cFileName, nameLength + 1);
    removeLeftover(leftover);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}

// A folder that takes no new file (or no name this long): the list is then
// written in place.
bool folderRefusesNewFile(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT || error == ERROR_FILENAME_EXCED_RANGE ||
         error == ERROR_INVALID_NAME || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_PARAMETER;
}

// Someone holds the old list (or its name) for a moment.
bool isBriefHold(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

// The attributes a list carries over: read-only, hidden, system, not to be
// indexed. A new list is always to be archived: it has changed.
constexpr DWORD kCarriedAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool takeOverAttributes(HANDLE old, HANDLE created) {
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(old, FileBasicInfo, &basic, sizeof basic)) return false;
  FILE_BASIC_INFO carried{};  // times of 0 stay as they are
  carried.FileAttributes = (basic.FileAttributes & kCarriedAttributes) | FILE_ATTRIBUTE_ARCHIVE;
  return SetFileInformationByHandle(created, FileBasicInfo, &carried, sizeof carried) != 0;
}

// Whether the access lists of two security descriptors are the same,
// protection from the folder's inheritance included.
bool sameAccessList(PSECURITY_DESCRIPTOR a, PSECURITY_DESCRIPTOR b) {
  BOOL presentA = FALSE;
  BOOL presentB = FALSE;
  BOOL defaulted = FALSE;
  PACL listA = nullptr;
  PACL listB = nullptr;
  SECURITY_DESCRIPTOR_CONTROL controlA = 0;
  SECURITY_DESCRIPTOR_CONTROL controlB = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorDacl(a, &presentA, &listA, &defaulted) ||
      !GetSecurityDescriptorDacl(b, &presentB, &listB, &defaulted) ||
      !GetSecurityDescriptorControl(a, &controlA, &revision) ||
      !GetSecurityDescriptorControl(b, &controlB, &revision)) {
    return false;
  }
  if (presentA != presentB || ((controlA ^ controlB) & SE_DACL_PROTECTED) != 0) return false;
  if (listA == nullptr || listB == nullptr) return listA == listB;
  return listA->AclSize == listB->AclSize && std::memcmp(listA, listB, listA->AclSize) == 0;
}

bool sameSid(PSID a, PSID b) { return a != nullptr && b != nullptr && EqualSid(a, b); }

// The owner, group and access list of the old list, as far as this process
// may give them: an owner other than itself needs a privilege, and without
// it the list is written in place. Only what differs from what the new list
// already has is set (Wine turns every access list it is given into Unix
// permission bits, more coarsely than the bits it came from). A file system
// without security (FAT) has nothing to carry over.
bool takeOverSecurity(HANDLE old, HANDLE created) {
  constexpr SECURITY_INFORMATION kCarried =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  alignas(8) static BYTE oldSecurity[64 * 1024 + 1024];
  alignas(8) static BYTE newSecurity[64 * 1024 + 1024];
  DWORD needed = 0;
  if (!GetKernelObjectSecurity(old, kCarried, oldSecurity, sizeof oldSecurity, &needed)) {
    DWORD error = GetLastError();
    return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
  }
  if (!GetKernelObjectSecurity(created, kCarried, newSecurity, sizeof newSecurity, &needed)) return false;
  PSID oldOwner = nullptr;
  PSID newOwner = nullptr;
  PSID oldGroup = nullptr;
  PSID newGroup = nullptr;
  BOOL defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(oldSecurity, &oldOwner, &defaulted) ||
      !GetSecurityDescriptorOwner(newSecurity, &newOwner, &defaulted) ||
      !GetSecurityDescriptorGroup(oldSecurity, &oldGroup, &defaulted) ||
      !GetSecurityDescriptorGroup(newSecurity, &newGroup, &defaulted)) {
    return false;
  }
  SECURITY_INFORMATION differing = 0;
  if (!sameSid(oldOwner, newOwner)) differing |= OWNER_SECURITY_INFORMATION;
  if (!sameSid(oldGroup, newGroup)) differing |= GROUP_SECURITY_INFORMATION;
  if (!sameAccessList(oldSecurity, newSecurity)) differing |= DACL_SECURITY_INFORMATION;
  return differing == 0 || SetKernelObjectSecurity(created, differing, oldSecurity) != 0;
}

// Renames the file open as `file` over `target` (a "\\?\" name) in one
// step. Returns 0 or the Windows error.
DWORD renameOver(HANDLE file, const wchar_t* target) {
  // The rename takes the native form, "\??\" where the wide calls take
  // "\\?\".
  alignas(8) static BYTE buffer[sizeof(FILE_RENAME_INFO) + kWidePathCapacity * sizeof(wchar_t)];
  std::size_t length = std::wcslen(target);
  if (length >= kWidePathCapacity) return ERROR_FILENAME_EXCED_RANGE;
  std::memset(buffer, 0, sizeof buffer);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer);
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(length * sizeof(wchar_t));
  std::wmemcpy(rename->FileName, target, length + 1);
  rename->FileName[1] = L'?';
  DWORD size = static_cast<DWORD>(sizeof(FILE_RENAME_INFO) + length * sizeof(wchar_t));
  return SetFileInformationByHandle(file, FileRenameInfo, rename, size) ? 0 : GetLastError();
}

}  // namespace

std::uint16_t holdOldList(Place& oldPlace, Handle* old, ReplaceWay* way) {
  const char* path = oldPlace.name;
  *old = kNoHandle;
  *way = ReplaceWay::beside;
  SECURITY_ATTRIBUTES security{};
  security.nLength = sizeof security;
  security.bInheritHandle = TRUE;
  // Through any link: the file it leads to is the list replaced.
  HANDLE held = CreateFileA(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES | READ_CONTROL, 0, &security, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // No old list; but a link that leads nowhere is a name in use, and
    // stays a link.
    if (error == ERROR_FILE_NOT_FOUND) {
      if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) *way = ReplaceWay::inPlace;
      return 0;
    }
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return kSharingViolation;
    // Anything else (a folder, a read-only list, a missing folder) is left
    // to the open in place to report.
    *way = ReplaceWay::inPlace;
    return 0;
  }
  // A device, a folder, a file still a reparse point once every link is
  // followed (a deduplicated or cloud file) or a file with several names
  // stays what it is: it is written in place.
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

std::uint16_t createBeside(const Place& oldPlace, Handle old, char* newPath, std::size_t capacity,
                           Handle* created, bool* refused) {
  const char* path = oldPlace.name;
  *created = kNoHandle;
  *refused = false;
  // Beside the old list where it really is (one whose place the platform
  // cannot tell is written in place); with none, beside the name.
  wchar_t place[kWidePathCapacity];
  bool found = old != kNoHandle ? finalPathOf(windowsHandle(old), place, kWidePathCapacity)
                                : fullPathOf(path, place, kWidePathCapacity);
  if (!found) {
    *refused = true;
    return 0;
  }
  char placeText[kPlatformNameCapacity];
  if (!utf8FromWide(place, placeText, sizeof placeText)) {
    *refused = true;
    return 0;
  }
  removeLeftovers(place);
  // The long form keeps the list's name; where the name would pass the
  // longest a folder takes, the short form.
  std::size_t folder = static_cast<std::size_t>(std::strrchr(placeText, '\\') + 1 - placeText);
  std::size_t length = std::strlen(placeText);
  bool shortForm = length - folder + kBesideSuffixLength > kLongestFileName;
  return createUnderNewName(kNoHandle, placeText, length, folder, shortForm, newPath, capacity, created, refused);
}

// A name that does not fit a wide name is one the folder cannot take.
NewFile createNewFile(Handle /*folder*/, const char* newPath, Handle* created, std::uint16_t* code) {
  *created = kNoHandle;
  wchar_t wideNew[kWidePathCapacity];
  if (!wideFromUtf8(newPath, wideNew, kWidePathCapacity)) return NewFile::refused;
  // Not inherited: a child process holding the new list would keep it
  // from being put in place. DELETE to rename it over the old list, the
  // rest to give it the old list's looks.
  constexpr DWORD kAccess = GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES | READ_CONTROL | WRITE_DAC | WRITE_OWNER;
  HANDLE file = CreateFileW(wideNew, kAccess, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    *created = reinterpret_cast<Handle>(file);
    return NewFile::created;
  }
  DWORD error = GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return NewFile::nameTaken;
  if (folderRefusesNewFile(error)) return NewFile::refused;  // a name too long among them
  *code = codeFromError(error);
  return NewFile::failed;
}

std::uint64_t processAndTime() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(GetCurrentProcessId()) << 40 ^ static_cast<std::uint64_t>(now.QuadPart) ^
         GetTickCount64() << 20;
}

// A list with no old one keeps what the folder gives a new file, as a plain
// create would.
bool takeOverLooks(Handle old, Handle created) {
  if (old == kNoHandle) return true;
  return takeOverAttributes(windowsHandle(old), windowsHandle(created)) &&
         takeOverSecurity(windowsHandle(old), windowsHandle(created));
}

std::uint16_t putInPlace(Handle created, const char* /*newPath*/, Handle old, const Place& oldPlace) {
  const char* path = oldPlace.name;
  HANDLE file = windowsHandle(created);
  // On disk before it is named: after a crash the name holds the old list
  // or the new one, whole. Its time is already set: the handle's last act.
  DWORD error = FlushFileBuffers(file) ? 0 : GetLastError();
  // Over the old list where it really is, or the name as given.
  wchar_t target[kWidePathCapacity];
  bool found = old != kNoHandle ? finalPathOf(windowsHandle(old), target, kWidePathCapacity)
                                : fullPathOf(path, target, kWidePathCapacity);
  if (error == 0 && !found) error = ERROR_INVALID_NAME;
  // A file still open cannot be renamed over.
  releaseHandle(old);
  if (error == 0) {
    // A scanner that opens the old list just as it is replaced is waited
    // out.
    waitOutBriefHolder([&] {
      error = renameOver(file, target);
      return error != 0 && isBriefHold(error);
    });
  }
  // The new name on disk too.
  if (error == 0) {
    FlushFileBuffers(file);
  } else {
    removeOnClose(file);
  }
  CloseHandle(file);
  return error == 0 ? 0 : codeFromError(error);
}

void removeBeside(Handle created, const char* /*newPath*/, Handle old, const Place& /*oldPlace*/) {
  removeOnClose(windowsHandle(created));
  CloseHandle(windowsHandle(created));
  releaseHandle(old);
}

}  // namespace brax::os
