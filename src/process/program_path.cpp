// The portable half of the program path: the path kept from start-up and
// the division of a path; the platform gives the path itself.
#include "process/program_path.h"

#include "process/program_path_platform.h"

namespace brax {
namespace {

struct ProgramPathState {
  BoundedText path;
  bool usable = true;
  BoundedText systemConfigFolder;
} programPathState;

}  // namespace

// A cut path would name another folder (or, cut inside a folder's name, its
// parent) and find some other system's BRAX.CFG: it is not kept.
void captureProgramPath() {
  BoundedText path;
  programPathState.usable = os::executablePath(&path);
  if (!programPathState.usable) path.clear();
  programPathState.path = path;
  BoundedText folder;
  if (!os::systemConfigFolder(&folder)) folder.clear();
  programPathState.systemConfigFolder = folder;
}

BoundedText programPath() { return programPathState.path; }

bool programPathUsable() { return programPathState.usable; }

BoundedText systemConfigFolder() { return programPathState.systemConfigFolder; }

SplitPath splitPathWith(const BoundedText& path, bool driveRule) {
  char copy[BoundedText::kCapacity];
  const int length = path.length();
  for (int i = 0; i < length; ++i) copy[i] = path.data()[i] == '/' ? '\\' : path.data()[i];

  SplitPath result;
  int start = 0;  // the copy from here on is what is left
  if (driveRule) {
    for (int i = 0; i < length; ++i) {
      if (copy[i] == ':') {
        result.directory.appendByte(copy[0]);
        result.directory.appendByte(':');
        start = i + 1;
        break;
      }
    }
  }

  int rest = start;  // just after the last backslash
  for (int i = start; i < length; ++i) {
    if (copy[i] == '\\') rest = i + 1;
  }
  result.directory.append(copy + start, static_cast<std::size_t>(rest - start));

  int dot = length;
  for (int i = length - 1; i >= rest; --i) {
    if (copy[i] == '.') {
      dot = i;
      break;
    }
  }
  result.name.assign(copy + rest, static_cast<std::size_t>(dot - rest));
  result.extension.assign(copy + dot, static_cast<std::size_t>(length - dot));
  return result;
}

SplitPath splitPath(const BoundedText& path) { return splitPathWith(path, os::pathsHaveDrives()); }

BoundedText directoryOf(const BoundedText& path) { return splitPath(path).directory; }

BoundedText shownPath(const BoundedText& path) {
  BoundedText shown;
  const char separator = os::folderSeparator();
  for (char byte : path.view()) shown.appendByte(byte == '\\' || byte == '/' ? separator : byte);
  return shown;
}

}  // namespace brax
