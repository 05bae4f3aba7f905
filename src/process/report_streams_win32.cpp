#include <windows.h>

#include "process/report_streams_platform.h"

namespace brax::os {

bool errorStreamIsWatched() { return false; }

bool isTerminal(Handle handle) {
  DWORD mode = 0;
  return GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode) != 0;
}

// Consoles and pipes have no file index: they count as one place.
bool sameFile(Handle first, Handle second) {
  BY_HANDLE_FILE_INFORMATION a;
  BY_HANDLE_FILE_INFORMATION b;
  if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(first), &a) ||
      !GetFileInformationByHandle(reinterpret_cast<HANDLE>(second), &b)) {
    return true;
  }
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace brax::os
