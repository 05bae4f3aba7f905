// The program path on Windows, with the calls as named: the module's file
// name, and no folder of its own for BRAX.CFG.
#include <windows.h>

#include "process/program_path_platform.h"

namespace brax::os {

bool executablePath(BoundedText* path) {
  path->clear();
  // A command line of nothing but blanks and control bytes gives no path.
  const char* commandLine = GetCommandLineA();
  bool hasWord = false;
  for (const char* byte = commandLine; byte != nullptr && *byte != '\0'; ++byte) {
    if (static_cast<unsigned char>(*byte) > 0x20) {
      hasWord = true;
      break;
    }
  }
  if (!hasWord) return true;
  char bytes[BoundedText::kCapacity + 1];
  DWORD length = GetModuleFileNameA(nullptr, bytes, sizeof bytes);
  // A path that does not fit comes back cut, with the buffer's full size as
  // its length (255 bytes and the NUL fit).
  if (length >= sizeof bytes) return false;
  path->assign(bytes, length);
  return true;
}

bool systemConfigFolder(BoundedText* folder) {
  folder->clear();
  return false;
}

bool pathsHaveDrives() { return true; }

char folderSeparator() { return '\\'; }

}  // namespace brax::os
