// Replacing an output on Windows. The old list is opened through any link
// and held; the new list goes where that file really is (its folder, its
// long name, the spelling it has on disk), so a link stays a link, a short
// 8.3 name replaces the file it stands for, and a list keeps its spelling.
// The new list is created with CREATE_NEW under a name with a unique
// suffix, so it is always a file this run made; it is held with no sharing
// but removal and renaming, so no other program opens it while we write
// it. It takes the old list's attributes and security, and is put in place
// by one MoveFileExW over the old name with MOVEFILE_WRITE_THROUGH, which
// returns once the rename is on the disk: a list logged as converted is
// there after a power cut, and the name never stands empty. Names are full
// "\\?\" names (wide_path_win32.h): no MAX_PATH limits where the new list
// can go. A killed run's leftover is removed by the next run; a live run
// holds its new list, so it cannot be opened for removal.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cwchar>

#include "base/error_numbers.h"
#include "platform/error_codes_win32.h"
#include "platform/later_windows_calls_win32.h"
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
  FileBasics plain{};
  plain.attributes = FILE_ATTRIBUTE_NORMAL;
  writeFileBasics(file, plain);
  markForRemoval(file);
}

// Whether the file at `path` is still there (a folder may refuse the
// removal without a word: Wine in a Linux folder marked append-only).
bool stillThere(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// Set when a leftover beside a list could not be removed: that folder
// keeps what is made in it, and a new list there would stay for good.
bool keptLeftover = false;

// Removes the leftover `path` when it surely is one: a plain file with one
// name that nobody holds, and no link (Wine shows a Linux symbolic link as a
// plain file, but the file opened through it lies elsewhere; XP has no
// links to files).
void removeLeftover(const wchar_t* path) {
  HANDLE file = CreateFileW(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;  // held by a live run, or gone
  BY_HANDLE_FILE_INFORMATION info{};
  wchar_t where[kWidePathCapacity];
  constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  bool removing = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
                  (info.dwFileAttributes & kNotPlain) == 0 && info.nNumberOfLinks == 1 &&
                  (finalPathOf(file, where, kWidePathCapacity) ? sameNameIgnoringCase(where, path)
                                                               : !hasFinalPathName());
  if (removing) removeOnClose(file);
  CloseHandle(file);
  if (removing && stillThere(path)) keptLeftover = true;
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

// Someone holds the old list (or its name) for a moment. A rename over a
// file another program has open is refused as access denied (by Windows
// and Wine alike), as is one refused for good (an access list, a folder
// that keeps its entries): the old list is then tried, and only when it is
// held is the refusal a brief one, waited out.
bool isBriefHold(DWORD error, const wchar_t* target) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return true;
  if (error != ERROR_ACCESS_DENIED) return false;
  HANDLE probe = CreateFileW(target, DELETE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    return false;
  }
  DWORD why = GetLastError();
  return why == ERROR_SHARING_VIOLATION || why == ERROR_LOCK_VIOLATION;
}

// The attributes a list carries over: read-only, hidden, system, not to be
// indexed. A new list is always to be archived: it has changed.
constexpr DWORD kCarriedAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool takeOverAttributes(HANDLE old, HANDLE created) {
  FileBasics basic{};
  if (!readFileBasics(old, &basic)) return false;
  FileBasics carried{};  // times of 0 stay as they are
  carried.attributes = (basic.attributes & kCarriedAttributes) | FILE_ATTRIBUTE_ARCHIVE;
  return writeFileBasics(created, carried);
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

// Renames the new list `from` over `target` (both "\\?\" names) in one
// step, the rename on the disk when it returns. The new list stays held:
// it was opened to let a rename through. Returns 0 or the Windows error.
DWORD moveOver(const char* from, const wchar_t* target) {
  wchar_t source[kWidePathCapacity];
  if (!wideFromUtf8(from, source, kWidePathCapacity)) return ERROR_FILENAME_EXCED_RANGE;
  return MoveFileExW(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0 : GetLastError();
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
  if (!placeOf(windowsHandle(old), path, place, kWidePathCapacity)) {
    *refused = true;
    return 0;
  }
  char placeText[kPlatformNameCapacity];
  if (!utf8FromWide(place, placeText, sizeof placeText)) {
    *refused = true;
    return 0;
  }
  keptLeftover = false;
  removeLeftovers(place);
  // A folder that keeps a leftover would keep this new list too, were its
  // rename refused: the list is written in place.
  if (keptLeftover) {
    *refused = true;
    return 0;
  }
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
  // from being put in place. DELETE to remove it (asked for here, so a
  // folder whose access list would keep it refuses it now, before it is
  // written), the rest to give it the old list's looks. Shared only for
  // removal and renaming, which MoveFileExW needs to put it in place.
  constexpr DWORD kAccess = GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES | READ_CONTROL | WRITE_DAC | WRITE_OWNER;
  HANDLE file = CreateFileW(wideNew, kAccess, FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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
         tickCount64() << 20;
}

// A list with no old one keeps what the folder gives a new file, as a plain
// create would.
bool takeOverLooks(Handle old, Handle created) {
  if (old == kNoHandle) return true;
  return takeOverAttributes(windowsHandle(old), windowsHandle(created)) &&
         takeOverSecurity(windowsHandle(old), windowsHandle(created));
}

std::uint16_t putInPlace(Handle created, const char* newPath, Handle old, const Place& oldPlace) {
  const char* path = oldPlace.name;
  HANDLE file = windowsHandle(created);
  // On disk before it is named: after a crash the name holds the old list
  // or the new one, whole. Its time is already set: the handle's last act.
  DWORD error = FlushFileBuffers(file) ? 0 : GetLastError();
  // Over the old list where it really is, or the name as given.
  wchar_t target[kWidePathCapacity];
  bool found = placeOf(windowsHandle(old), path, target, kWidePathCapacity);
  if (error == 0 && !found) error = ERROR_INVALID_NAME;
  // A file still open cannot be renamed over.
  releaseHandle(old);
  if (error == 0) {
    // A scanner that opens the old list just as it is replaced is waited
    // out; a refusal for good is not. It counts as such when it comes twice
    // in a row with nobody holding the old list (once could be a holder
    // that let go between the rename and the look at the old list).
    int refusals = 0;
    waitOutBriefHolder([&] {
      error = moveOver(newPath, target);
      if (error == 0) return false;
      if (isBriefHold(error, target)) {
        refusals = 0;
        return true;
      }
      return error == ERROR_ACCESS_DENIED && ++refusals < 2;
    });
  }
  if (error != 0) {
    // Emptied first: should the folder keep it after all, what stays is no
    // copy of the list.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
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
