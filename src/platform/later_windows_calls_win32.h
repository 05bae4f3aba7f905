// The calls brax makes that Windows XP lacks: Vista brought most of them,
// and 32-bit XP has no SetThreadStackGuarantee. Each is looked up at run
// time (later_windows_calls_win32.cpp, the one place that does), so
// brax.exe starts on XP SP3; where a call is missing, each function below
// says what stands in for it. A build with BRAX_PRETEND_OLD_WINDOWS (tests
// only) finds none of them, so the tests run the XP paths under Wine.
#pragma once

#include <windows.h>

#include <cstdint>

namespace brax::os {

// A file's times and attributes as the file system keeps them: the layout
// of FILE_BASIC_INFO and of the native FILE_BASIC_INFORMATION. A time of 0
// is left as it is when set.
struct FileBasics {
  LARGE_INTEGER created;
  LARGE_INTEGER accessed;
  LARGE_INTEGER written;
  LARGE_INTEGER changed;
  DWORD attributes;
};

// GetFileInformationByHandleEx and SetFileInformationByHandle with
// FileBasicInfo; on XP the native calls they stand on (NtQueryInformationFile,
// NtSetInformationFile), which every NT has. False with the error set.
bool readFileBasics(HANDLE file, FileBasics* basics);
bool writeFileBasics(HANDLE file, const FileBasics& basics);

// Marks the file open as `file` (with DELETE access) for removal when its
// last handle goes: FileDispositionInfo, on XP the native call.
bool markForRemoval(HANDLE file);

// GetFinalPathNameByHandleW with FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
// 0 with ERROR_CALL_NOT_IMPLEMENTED where Windows lacks it (XP has no
// symbolic links to files: a file lies where its name says).
DWORD finalPathName(HANDLE file, wchar_t* out, DWORD capacity);
bool hasFinalPathName();

// NtQueryObject's name of the file open as `file`, which Wine gives as
// "\??\Z:\..." (where its GetFinalPathNameByHandleW fails on a long name);
// Windows gives "\Device\...". False where it is missing, and in a build
// that pretends to be XP, whose names are all of the second kind.
bool objectName(HANDLE file, void* name, ULONG capacity);

// CancelSynchronousIo; false where Windows lacks it (a blocked read or
// write then ends with the console handler's time limit).
bool cancelBlockedCall(HANDLE thread);

// Milliseconds since Windows started, 64 bits wide: GetTickCount64, or
// GetTickCount with its wraps counted (asked from one thread, at least
// once every 49 days).
std::uint64_t tickCount64();

// SetThreadStackGuarantee for the calling thread; false where Windows
// lacks it (the fault filter then runs on what the overflow left).
bool guaranteeStack(ULONG bytes);

// Whether two wide names are the same, case-blind as file names are:
// CompareStringOrdinal, or both upper-cased by the invariant locale.
bool sameNameIgnoringCase(const wchar_t* a, const wchar_t* b);

}  // namespace brax::os
