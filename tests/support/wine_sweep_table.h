// The Wine fault sweep's rows (tests/wine/wine_fault_sweep_test.cpp): for
// each Win32 call brax_sweep.exe's injector wraps (tests/inject/
// fault_inject_win32.cpp) and each error it can really give, how the run
// ends whose k-th call fails. The outcomes as in linux_sweep_table.h;
// "every k" where the count moves with the console's repaints. A call the
// injector wraps gets its rows here (the sweep fails until it has them),
// and docs/DEVELOPING.md shows this table.
#pragma once

#include "sweep_table.h"

namespace testsupport {

inline const sweeptable::Row kWineSweep[] = {
    {"CreateFileA", "ERROR_SHARING_VIOLATION ERROR_ACCESS_DENIED ERROR_PATH_NOT_FOUND ERROR_DISK_FULL ERROR_IO_DEVICE", "?"},
    {"CreateFileW", "ERROR_SHARING_VIOLATION ERROR_ACCESS_DENIED ERROR_PATH_NOT_FOUND ERROR_DISK_FULL ERROR_IO_DEVICE", "?"},
    {"ReadFile", "ERROR_IO_DEVICE ERROR_LOCK_VIOLATION ERROR_ACCESS_DENIED", "?"},
    {"WriteFile", "ERROR_DISK_FULL ERROR_IO_DEVICE ERROR_LOCK_VIOLATION ERROR_ACCESS_DENIED", "?"},
    {"FlushFileBuffers", "ERROR_DISK_FULL ERROR_IO_DEVICE ERROR_ACCESS_DENIED", "?"},
    {"SetFilePointer", "ERROR_IO_DEVICE ERROR_INVALID_PARAMETER", "?"},
    {"GetFileType", "ERROR_INVALID_HANDLE ERROR_IO_DEVICE", "?"},
    {"GetFileSizeEx", "ERROR_IO_DEVICE ERROR_ACCESS_DENIED", "?"},
    {"GetFileTime", "ERROR_IO_DEVICE ERROR_ACCESS_DENIED", "?"},
    {"SetFileTime", "ERROR_IO_DEVICE ERROR_ACCESS_DENIED ERROR_DISK_FULL", "?"},
    {"GetFileInformationByHandle", "ERROR_IO_DEVICE ERROR_ACCESS_DENIED ERROR_INVALID_HANDLE", "?"},
    {"GetFileInformationByHandleEx", "ERROR_IO_DEVICE ERROR_ACCESS_DENIED ERROR_NOT_SUPPORTED", "?"},
    {"SetFileInformationByHandle", "ERROR_ACCESS_DENIED ERROR_SHARING_VIOLATION ERROR_DISK_FULL ERROR_IO_DEVICE ERROR_NOT_SUPPORTED", "?"},
    {"GetFinalPathNameByHandleW", "ERROR_PATH_NOT_FOUND ERROR_ACCESS_DENIED ERROR_NOT_ENOUGH_MEMORY", "?"},
    {"GetFullPathNameW", "ERROR_INVALID_NAME ERROR_NOT_ENOUGH_MEMORY", "?"},
    {"GetFileAttributesA", "ERROR_FILE_NOT_FOUND ERROR_ACCESS_DENIED ERROR_SHARING_VIOLATION ERROR_IO_DEVICE", "?"},
    {"FindFirstFileA", "ERROR_FILE_NOT_FOUND ERROR_PATH_NOT_FOUND ERROR_ACCESS_DENIED ERROR_IO_DEVICE", "?"},
    {"FindNextFileA", "ERROR_IO_DEVICE ERROR_ACCESS_DENIED", "?"},
    {"FindFirstFileW", "ERROR_FILE_NOT_FOUND ERROR_PATH_NOT_FOUND ERROR_ACCESS_DENIED ERROR_IO_DEVICE", "?"},
    {"FindNextFileW", "ERROR_IO_DEVICE ERROR_ACCESS_DENIED", "?"},
    {"GetKernelObjectSecurity", "ERROR_ACCESS_DENIED ERROR_NOT_SUPPORTED ERROR_IO_DEVICE", "?"},
    {"SetKernelObjectSecurity", "ERROR_ACCESS_DENIED ERROR_INVALID_OWNER ERROR_PRIVILEGE_NOT_HELD", "?"},
    {"CloseHandle", "ERROR_INVALID_HANDLE", "?"},
    {"GetModuleFileNameA", "ERROR_INSUFFICIENT_BUFFER ERROR_NOT_ENOUGH_MEMORY", "?"},
    {"GetConsoleScreenBufferInfo", "ERROR_INVALID_HANDLE ERROR_ACCESS_DENIED", "?"},
    {"GetConsoleMode", "ERROR_INVALID_HANDLE", "?"},
    {"WriteConsoleOutputA", "ERROR_INVALID_HANDLE ERROR_NOT_ENOUGH_MEMORY", "?"},
    {"ScrollConsoleScreenBufferA", "ERROR_INVALID_HANDLE ERROR_NOT_ENOUGH_MEMORY", "?"},
    {"SetConsoleCursorPosition", "ERROR_INVALID_HANDLE ERROR_INVALID_PARAMETER", "?"},
};

}  // namespace testsupport
