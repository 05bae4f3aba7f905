// The program path on POSIX. argv[0] comes from the system
// (program_path_linux.cpp), so the entry point needs no arguments. It is
// trusted only when it names the file that is running: a caller may pass
// any argv[0] it likes.
#include "process/program_path_posix.h"
#include "platform/descriptor_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/bounded_text.h"
#include "process/program_path_platform.h"

namespace brax {
namespace {

bool appendSegment(std::string_view segment, LongPath* path) {
  if (segment.empty() || segment == ".") return true;
  // Room for the '/', the segment and the closing NUL.
  if (path->length + 1 + segment.size() >= LongPath::kCapacity) return false;
  path->bytes[path->length++] = '/';
  std::memcpy(path->bytes + path->length, segment.data(), segment.size());
  path->length += segment.size();
  path->bytes[path->length] = '\0';
  return true;
}

bool appendSegments(std::string_view text, LongPath* path) {
  while (!text.empty()) {
    std::size_t slash = text.find('/');
    std::string_view segment = text.substr(0, slash);
    if (!appendSegment(segment, path)) return false;
    text = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
  }
  return true;
}

// The path the program was started by, made absolute; false for a bare name
// (the shell found it on PATH, and PATH may have changed since).
bool startedByPath(LongPath* path) {
  LongPath name;
  if (!readStartedName(&name) || name.view().find('/') == std::string_view::npos) return false;
  if (name.bytes[0] == '/') return absolutePath(name.view(), "", path);
  char workingDir[LongPath::kCapacity];
  if (getcwd(workingDir, sizeof workingDir) == nullptr) return false;
  return absolutePath(name.view(), workingDir, path);
}

bool sameFile(const char* first, const char* second) {
  struct stat a {};
  struct stat b {};
  return stat(first, &a) == 0 && stat(second, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool absolutePath(std::string_view name, std::string_view workingDir, LongPath* path) {
  path->length = 0;
  bool joined = true;
  if (name.empty() || name.front() != '/') joined = appendSegments(workingDir, path);
  joined = joined && appendSegments(name, path);
  if (joined && path->length == 0) path->bytes[path->length++] = '/';  // the root itself
  if (!joined) path->length = 0;
  path->bytes[path->length] = '\0';
  return joined;
}

bool linkTarget(const char* link, LongPath* target) {
  ssize_t count = readlink(link, target->bytes, LongPath::kCapacity);
  // A target that fills the area may have been cut.
  if (count <= 0 || static_cast<std::size_t>(count) >= LongPath::kCapacity) {
    target->length = 0;
    target->bytes[0] = '\0';
    return false;
  }
  target->length = static_cast<std::size_t>(count);
  target->bytes[target->length] = '\0';
  return true;
}

bool startedByItsPath(LongPath* path) {
  return startedByPath(path) && sameFile(path->bytes, kRunningExecutable);
}

bool startedProgramPath(LongPath* path) {
  return startedByItsPath(path) || linkTarget(kRunningExecutable, path);
}

bool systemConfigPath(std::string_view configured, std::string_view executable, LongPath* folder) {
  if (!configured.empty() && configured.front() == '/') return absolutePath(configured, "", folder);
  std::size_t slash = executable.rfind('/');
  if (slash == std::string_view::npos) return false;
  return absolutePath(configured, executable.substr(0, slash), folder);
}

bool os::systemConfigFolder(BoundedText* folder) {
  folder->clear();
  LongPath started;
  if (startedByItsPath(&started)) return false;
  LongPath executable;
  LongPath path;
  if (!linkTarget(kRunningExecutable, &executable) ||
      !systemConfigPath(BRAX_SYSTEM_CONFIG_DIR, executable.view(), &path))
    return false;
  // Room for the separator; a cut folder would name another.
  if (path.length + 1 > static_cast<std::size_t>(BoundedText::kCapacity)) return false;
  folder->assign(path.bytes, path.length);
  folder->appendByte('/');
  return true;
}

bool os::executablePath(BoundedText* path) {
  path->clear();
  LongPath started;
  if (!startedProgramPath(&started)) return true;  // no path known: the empty text
  // Cut at 255 bytes, the path could end inside a folder's name and name
  // that folder's parent: another system's BRAX.CFG.
  if (started.length > static_cast<std::size_t>(BoundedText::kCapacity)) return false;
  path->assign(started.bytes, started.length);
  return true;
}

// ':' is an ordinary byte in POSIX names; there are no drive letters.
bool os::pathsHaveDrives() { return false; }

char os::folderSeparator() { return '/'; }

}  // namespace brax
