#include "os/wide_path_win32.h"

#include <cwchar>

#include "platform/later_windows_calls_win32.h"

namespace brax::os {
namespace {

constexpr wchar_t kLongPrefix[] = L"\\\\?\\";
constexpr wchar_t kUncPrefix[] = L"\\\\?\\UNC\\";

// `prefix` and then `rest` into `out`; false when it does not fit.
bool joined(const wchar_t* prefix, const wchar_t* rest, wchar_t* out, std::size_t capacity) {
  std::size_t prefixLength = std::wcslen(prefix);
  std::size_t restLength = std::wcslen(rest);
  // The 1 is the terminator, which the second copy brings along; a refused join leaves `out`
  // untouched.
  if (prefixLength + restLength + 1 > capacity) return false;
  std::wmemcpy(out, prefix, prefixLength);
  std::wmemcpy(out + prefixLength, rest, restLength + 1);
  return true;
}

// Wine's GetFinalPathNameByHandleW fails on a name longer than MAX_PATH;
// the object's name, which Wine gives as "\??\Z:\...", serves instead.
// Windows names it "\Device\...", which is refused.
bool objectPathOf(HANDLE handle, wchar_t* out, std::size_t capacity) {
  struct CountedText {
    USHORT length;
    USHORT capacity;
    wchar_t* text;
  };
  alignas(8) static BYTE name[sizeof(CountedText) + kWidePathCapacity * sizeof(wchar_t)];
  if (!objectName(handle, name, sizeof name)) return false;
  const auto* counted = reinterpret_cast<const CountedText*>(name);
  std::size_t length = counted->length / sizeof(wchar_t);
  if (length < 4 || length + 1 > capacity || std::wcsncmp(counted->text, L"\\??\\", 4) != 0) return false;
  std::wmemcpy(out, counted->text, length);
  out[length] = L'\0';
  out[1] = L'\\';
  return true;
}

// A unit of UTF-16 that is half of a pair, without its other half: no UTF-8
// spells it (Vista's WC_ERR_INVALID_CHARS refuses it; XP would write U+FFFD).
bool hasUnpairedHalf(const wchar_t* text) {
  for (; *text != L'\0'; ++text) {
    bool high = *text >= 0xD800 && *text <= 0xDBFF;
    bool low = *text >= 0xDC00 && *text <= 0xDFFF;
    if (low) return true;
    if (high) {
      if (!(text[1] >= 0xDC00 && text[1] <= 0xDFFF)) return true;
      ++text;
    }
  }
  return false;
}

// `full` (a "\\?\" name of a file that exists) with every short 8.3 name
// in it long, and the file's own name as the folder spells it.
bool longFormOf(wchar_t* full, std::size_t capacity) {
  wchar_t longer[kWidePathCapacity];
  DWORD length = GetLongPathNameW(full, longer, kWidePathCapacity);
  if (length == 0 || length >= kWidePathCapacity || length >= capacity) return false;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(longer, &entry);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  std::size_t folder = nameStart(longer);
  std::size_t name = std::wcslen(entry.cFileName);
  if (folder + name + 1 > capacity) return false;
  std::wmemcpy(full, longer, folder);
  std::wmemcpy(full + folder, entry.cFileName, name + 1);
  return true;
}

}  // namespace

bool finalPathOf(HANDLE handle, wchar_t* out, std::size_t capacity) {
  DWORD length = finalPathName(handle, out, static_cast<DWORD>(capacity));
  if (length == 0) return objectPathOf(handle, out, capacity);
  return length < capacity && std::wcsncmp(out, kLongPrefix, 4) == 0;
}

bool placeOf(HANDLE held, const char* path, wchar_t* out, std::size_t capacity) {
  if (held == nullptr || held == INVALID_HANDLE_VALUE) return fullPathOf(path, out, capacity);
  if (finalPathOf(held, out, capacity)) return true;
  // Where Windows cannot say (XP), a file lies where its name says: XP has
  // no symbolic links to files, and a name that is a reparse point was
  // already left to be written in place.
  return !hasFinalPathName() && fullPathOf(path, out, capacity) && longFormOf(out, capacity);
}

bool fullPathOf(const char* path, wchar_t* out, std::size_t capacity) {
  wchar_t given[kWidePathCapacity];
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, given, kWidePathCapacity) == 0) return false;
  wchar_t full[kWidePathCapacity];
  DWORD length = GetFullPathNameW(given, kWidePathCapacity, full, nullptr);
  if (length == 0 || length >= kWidePathCapacity) return false;
  // A name already in the long form must be caught before the test below, which refuses a '?' in
  // third place.
  if (std::wcsncmp(full, kLongPrefix, 4) == 0) return joined(L"", full, out, capacity);
  // "\\.\COM1" and the like are devices, not files in a folder.
  if (full[0] == L'\\' && full[1] == L'\\') {
    // Skipping two backslashes makes "\\server\share\a" into "\\?\UNC\server\share\a".
    return full[2] != L'.' && full[2] != L'?' && joined(kUncPrefix, full + 2, out, capacity);
  }
  return joined(kLongPrefix, full, out, capacity);
}

std::size_t nameStart(const wchar_t* path) {
  const wchar_t* last = std::wcsrchr(path, L'\\');
  // For "\\?\C:\a\b" the last backslash is at 8, so the name starts at 9; without a backslash it
  // starts at 0.
  return last == nullptr ? 0 : static_cast<std::size_t>(last - path) + 1;
}

bool utf8FromWide(const wchar_t* text, char* out, std::size_t capacity) {
  return !hasUnpairedHalf(text) &&
         WideCharToMultiByte(CP_UTF8, 0, text, -1, out, static_cast<int>(capacity), nullptr, nullptr) != 0;
}

bool wideFromUtf8(const char* text, wchar_t* out, std::size_t capacity) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out, static_cast<int>(capacity)) != 0;
}

}  // namespace brax::os
