// The Wine fault sweep's rows (tests/wine/wine_fault_sweep_test.cpp): for
// each Win32 call brax_sweep.exe's injector wraps (tests/inject/
// fault_inject_win32.cpp) and each error it can really give, how the run
// ends whose k-th call fails. The outcomes as in linux_sweep_table.h;
// "every k" where the count moves with the console's repaints. A call the
// injector wraps gets its rows here (the sweep fails until it has them),
// and docs/DEVELOPING.md shows this table.
#pragma once

#include <iterator>
#include <string_view>
#include <vector>

#include "sweep_table.h"

namespace testsupport {

// The errors of one row share one outcome text, so a call whose errors end differently has several
// rows, as CreateFileA has five. Unless the text begins with "every k ", matches compares it
// character by character with what runsOf builds, so equal neighbours must be joined: "1-2 whole",
// not "1 whole, 2 whole". The WriteFile row thus states six calls, of which 2 and 4 end in an
// event and the others in report 101. Call and errors together are the key by which wineSweepAsXp
// finds a row, so a change to either belongs in kWineSweepAsXpChanges too.
inline const sweeptable::Row kWineSweep[] = {
    {"CreateFileA", "ERROR_SHARING_VIOLATION", "1-13 whole"},
    {"CreateFileA", "ERROR_ACCESS_DENIED", "1 BRAX.CFG's event, 2 report 5, 3-5 whole, 6 no log, 7 event 1, 8-9 whole, 10 event 2, 11 whole, 12 event 2, 13 whole"},
    {"CreateFileA", "ERROR_PATH_NOT_FOUND", "1 BRAX.CFG's event, 2 report 3, 3 older day, 4-5 whole, 6 no log, 7 event 1, 8-9 whole, 10 event 2, 11 whole, 12 event 2, 13 whole"},
    {"CreateFileA", "ERROR_DISK_FULL", "1 BRAX.CFG's event, 2 report 112, 3 older day, 4-5 whole, 6 no log, 7 event 1, 8-9 whole, 10 event 2, 11 whole, 12 event 2, 13 whole"},
    {"CreateFileA", "ERROR_IO_DEVICE", "1 BRAX.CFG's event, 2 report 1117, 3 older day, 4-5 whole, 6 no log, 7 event 1, 8-9 whole, 10 event 2, 11 whole, 12 event 2, 13 whole"},
    {"CreateFileW", "ERROR_SHARING_VIOLATION ERROR_PATH_NOT_FOUND ERROR_DISK_FULL ERROR_IO_DEVICE", "1 event 1, 2 event 2"},
    {"CreateFileW", "ERROR_ACCESS_DENIED", "1-2 whole"},
    {"ReadFile", "ERROR_IO_DEVICE", "1-5 report 1117"},
    {"ReadFile", "ERROR_LOCK_VIOLATION ERROR_ACCESS_DENIED", "1-5 report 5"},
    {"WriteFile", "ERROR_DISK_FULL ERROR_IO_DEVICE ERROR_LOCK_VIOLATION ERROR_ACCESS_DENIED", "1 report 101, 2 event 1, 3 report 101, 4 event 2, 5-6 report 101"},
    {"FlushFileBuffers", "ERROR_DISK_FULL ERROR_IO_DEVICE ERROR_ACCESS_DENIED", "1 event 1, 2 event 2"},
    {"SetFilePointer", "ERROR_IO_DEVICE", "1-6 report 1117, 7 no log, 8 report 1117"},
    {"SetFilePointer", "ERROR_INVALID_PARAMETER", "1-6 report 87, 7 no log, 8 report 87"},
    {"GetFileType", "ERROR_INVALID_HANDLE ERROR_IO_DEVICE", "1-16 whole"},
    {"GetFileSizeEx", "ERROR_IO_DEVICE ERROR_ACCESS_DENIED", "1-2 event 1, 3-4 event 2"},
    {"GetFileTime", "ERROR_IO_DEVICE ERROR_ACCESS_DENIED", "1 whole, 2-3 event 1, 4 whole, 5 event 2, 6 whole, 7 event 2"},
    {"SetFileTime", "ERROR_IO_DEVICE ERROR_ACCESS_DENIED ERROR_DISK_FULL", "1-2 whole"},
    {"GetFileInformationByHandle", "ERROR_IO_DEVICE ERROR_ACCESS_DENIED ERROR_INVALID_HANDLE", "1 whole"},
    {"GetFileInformationByHandleEx", "ERROR_IO_DEVICE ERROR_ACCESS_DENIED ERROR_NOT_SUPPORTED", "1-2 event 1, 3 event 2, 4 whole, 5 event 2"},
    {"SetFileInformationByHandle", "ERROR_ACCESS_DENIED ERROR_SHARING_VIOLATION ERROR_DISK_FULL ERROR_IO_DEVICE ERROR_NOT_SUPPORTED", "1 whole"},
    {"GetFinalPathNameByHandleW", "ERROR_PATH_NOT_FOUND ERROR_ACCESS_DENIED ERROR_NOT_ENOUGH_MEMORY", "1-2 whole"},
    {"GetFullPathNameW", "ERROR_INVALID_NAME ERROR_NOT_ENOUGH_MEMORY", "1 whole, 2 event 1"},
    {"GetFileAttributesA", "ERROR_FILE_NOT_FOUND ERROR_ACCESS_DENIED ERROR_SHARING_VIOLATION ERROR_IO_DEVICE", "1 whole"},
    {"FindFirstFileA", "ERROR_FILE_NOT_FOUND ERROR_PATH_NOT_FOUND", "1 event 1"},
    {"FindFirstFileA", "ERROR_ACCESS_DENIED ERROR_IO_DEVICE", "1 whole"},
    {"FindNextFileA", "ERROR_IO_DEVICE ERROR_ACCESS_DENIED", "1-7 event 1, 8 older day, 9 whole"},
    {"FindFirstFileW", "ERROR_FILE_NOT_FOUND ERROR_PATH_NOT_FOUND ERROR_ACCESS_DENIED ERROR_IO_DEVICE", "1-2 whole"},
    {"FindNextFileW", "ERROR_IO_DEVICE ERROR_ACCESS_DENIED", "1-19 whole"},
    {"MoveFileExW", "ERROR_ACCESS_DENIED ERROR_SHARING_VIOLATION", "1-2 whole"},
    {"MoveFileExW", "ERROR_DISK_FULL ERROR_IO_DEVICE", "1 event 1, 2 event 2"},
    {"NtQueryInformationFile", "ERROR_IO_DEVICE ERROR_ACCESS_DENIED ERROR_NOT_SUPPORTED", "no call"},
    {"NtSetInformationFile", "ERROR_ACCESS_DENIED ERROR_SHARING_VIOLATION ERROR_DISK_FULL ERROR_IO_DEVICE", "no call"},
    {"GetKernelObjectSecurity", "ERROR_ACCESS_DENIED ERROR_NOT_SUPPORTED ERROR_IO_DEVICE", "1-2 whole"},
    {"SetKernelObjectSecurity", "ERROR_ACCESS_DENIED ERROR_INVALID_OWNER ERROR_PRIVILEGE_NOT_HELD", "no call"},
    {"CloseHandle", "ERROR_INVALID_HANDLE", "1-13 whole"},
    {"GetModuleFileNameA", "ERROR_INSUFFICIENT_BUFFER ERROR_NOT_ENOUGH_MEMORY", "1 whole"},
    {"GetConsoleScreenBufferInfo", "ERROR_INVALID_HANDLE ERROR_ACCESS_DENIED", "every k whole"},
    {"GetConsoleMode", "ERROR_INVALID_HANDLE", "no call"},
    {"WriteConsoleOutputA", "ERROR_INVALID_HANDLE ERROR_NOT_ENOUGH_MEMORY", "every k whole"},
    {"ScrollConsoleScreenBufferA", "ERROR_INVALID_HANDLE ERROR_NOT_ENOUGH_MEMORY", "every k whole"},
    {"SetConsoleCursorPosition", "ERROR_INVALID_HANDLE ERROR_INVALID_PARAMETER", "every k whole"},
};

// The same run of the test build that behaves as on Windows XP (the calls
// Vista brought are not found, what stands in for them is made): the rows
// above, with these outcomes in place of theirs (a row here that is not
// above is added).
inline const sweeptable::Row kWineSweepAsXpChanges[] = {
    {"GetFileInformationByHandleEx", "ERROR_IO_DEVICE ERROR_ACCESS_DENIED ERROR_NOT_SUPPORTED", "no call"},
    {"SetFileInformationByHandle", "ERROR_ACCESS_DENIED ERROR_SHARING_VIOLATION ERROR_DISK_FULL ERROR_IO_DEVICE ERROR_NOT_SUPPORTED", "no call"},
    {"GetFinalPathNameByHandleW", "ERROR_PATH_NOT_FOUND ERROR_ACCESS_DENIED ERROR_NOT_ENOUGH_MEMORY", "no call"},
    {"GetFullPathNameW", "ERROR_INVALID_NAME ERROR_NOT_ENOUGH_MEMORY", "1 whole, 2 event 1, 3 whole, 4 event 2"},
    {"FindFirstFileW", "ERROR_FILE_NOT_FOUND ERROR_PATH_NOT_FOUND ERROR_ACCESS_DENIED ERROR_IO_DEVICE", "1-3 whole, 4 event 2"},
    {"NtQueryInformationFile", "ERROR_IO_DEVICE ERROR_ACCESS_DENIED ERROR_NOT_SUPPORTED", "1-2 event 1, 3 event 2, 4 whole, 5 event 2"},
    {"NtSetInformationFile", "ERROR_ACCESS_DENIED ERROR_SHARING_VIOLATION ERROR_DISK_FULL ERROR_IO_DEVICE", "1 whole"},
};

// Builds a new vector at each call, so a caller may change its rows without touching kWineSweep;
// wineSweepAsXp relies on this. The copies are shallow: a Row holds pointers to string literals,
// which last for the whole program, so the rows stay valid wherever they are moved.
inline std::vector<sweeptable::Row> wineSweep() { return {std::begin(kWineSweep), std::end(kWineSweep)}; }

// Lays the changes over a copy of the ordinary rows. A replaced row keeps its place and an added
// one goes to the end, so the order follows kWineSweep. With the tables as they stand all seven
// changes find their row, so the result is as long as wineSweep's.
inline std::vector<sweeptable::Row> wineSweepAsXp() {
  std::vector<sweeptable::Row> rows = wineSweep();
  // NtSetInformationFile, for instance, goes from "no call" to "1 whole" here, and
  // SetFileInformationByHandle the other way.
  for (const sweeptable::Row& change : kWineSweepAsXpChanges) {
    bool replaced = false;
    // The search goes on after a hit, so were a pair listed twice, both rows would get the new
    // outcome.
    for (sweeptable::Row& row : rows) {
      // string_view makes this compare characters; two const char pointers would compare
      // addresses, which equal literals need not share. The errors count as one text: the same
      // names in another order, or with another space, do not match, and the change would then be
      // added as a second row beside the old one.
      if (std::string_view(row.call) == change.call && std::string_view(row.errors) == change.errors) {
        // Just the pointer is replaced, in the local copy; call and errors are equal already.
        row.outcomes = change.outcomes;
        replaced = true;
      }
    }
    // Adding waits until the inner loop is over, because push_back may move the vector's storage
    // and leave that loop's iterators and its reference dangling.
    if (!replaced) rows.push_back(change);
  }
  return rows;
}

}  // namespace testsupport
