// Full names in the "\\?\" form, which the wide calls take at any length,
// and their UTF-8 spelling. Replacing a list works on these: where the old
// list really is (through any link, under its long name and the spelling it
// has on disk), and names beside it that no MAX_PATH cuts.
#pragma once

#include <windows.h>

#include <cstddef>

namespace brax::os {

// Room for a full name in the wide form.
constexpr std::size_t kWidePathCapacity = 1024;

// Where the file open as `handle` really is: every link followed, long
// names and the spelling on disk ("\\?\C:\folder\name", "\\?\UNC\..."). False
// when the platform cannot tell or it does not fit.
bool finalPathOf(HANDLE handle, wchar_t* out, std::size_t capacity);

// Where the file held as `held` (opened by `path`) lies, as finalPathOf
// says; where Windows cannot tell (XP), the full long name of `path` with
// the file's spelling on disk. With no file held (INVALID_HANDLE_VALUE or
// null), the full name of `path`.
bool placeOf(HANDLE held, const char* path, wchar_t* out, std::size_t capacity);

// `path` (the ANSI code page's form the A calls take, maybe relative) as a
// full name in the "\\?\" form. False for a device name or one that does
// not fit.
bool fullPathOf(const char* path, wchar_t* out, std::size_t capacity);

// Where the file's own name starts: after the last '\'.
std::size_t nameStart(const wchar_t* path);

// Conversions between the wide form and UTF-8; false when it does not fit.
bool utf8FromWide(const wchar_t* text, char* out, std::size_t capacity);
bool wideFromUtf8(const char* text, wchar_t* out, std::size_t capacity);

}  // namespace brax::os
