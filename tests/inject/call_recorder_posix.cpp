// A test-only library, preloaded into brax (LD_PRELOAD), that writes down
// in order every call of the run that changes a file in one folder, for
// the crash state model (tests/crash/). It reads
//
//   BRAX_RECORD=FILE         the trace, one line per call (below)
//   BRAX_RECORD_ROOT=FOLDER  the folder whose files count (an absolute,
//                            resolved path); names are given relative to it
//   BRAX_RECORD_STOP_AT=N    optional: SIGTERM to the run itself right
//                            after the N-th line, a stop at a known point
//
// The bytes written go to FILE.data; a write line gives where they start.
// Files are named by inode number, which a rename keeps:
//
//   create INO NAME BITS         a new file (open with O_CREAT made it), its
//                                permission bits
//   trunc INO SIZE               O_TRUNC or ftruncate
//   write INO OFFSET COUNT AT    COUNT bytes at OFFSET, from AT in FILE.data;
//                                "synced" after it: on disk when the call
//                                returned (a descriptor opened O_DSYNC)
//   fsync INO                    fsync or fdatasync of a file or a folder
//   nosync INO                   sync_file_range: makes nothing durable
//   rename INO FROM TO
//   unlink INO NAME
//   time INO SECONDS NANOS       the last-write time set
//   mode INO BITS
//   owner INO                    fchown; the model keeps no owners
//   xattr INO                    fsetxattr; nor attributes
//   other CALL NAME              a call the model does not take (link, mkdir)
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

struct Recorder {
  bool ready = false;
  const char* trace = nullptr;
  std::string data;
  std::string root;
  dev_t device = 0;
  long stopAt = 0;
  long lines = 0;
  std::uint64_t dataSize = 0;
} recorder;

bool setUp() {
  if (!recorder.ready) {
    recorder.ready = true;
    recorder.trace = std::getenv("BRAX_RECORD");
    const char* root = std::getenv("BRAX_RECORD_ROOT");
    const char* stopAt = std::getenv("BRAX_RECORD_STOP_AT");
    struct stat info {};
    if (recorder.trace == nullptr || root == nullptr || ::stat(root, &info) != 0) {
      recorder.trace = nullptr;
    } else {
      recorder.data = std::string(recorder.trace) + ".data";
      recorder.root = root;
      recorder.device = info.st_dev;
      recorder.stopAt = stopAt != nullptr ? std::atol(stopAt) : 0;
    }
  }
  return recorder.trace != nullptr;
}

// Appends to a file with the real calls; each line is opened, written and
// closed, so nothing the run does to its descriptors can lose it.
void appendTo(const char* path, const void* bytes, std::size_t count) {
  int descriptor = next<int (*)(const char*, int, ...)>("open")(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (descriptor < 0) return;
  next<ssize_t (*)(int, const void*, size_t)>("write")(descriptor, bytes, count);
  next<int (*)(int)>("close")(descriptor);
}

void line(const std::string& text) {
  std::string whole = text + "\n";
  appendTo(recorder.trace, whole.data(), whole.size());
  if (recorder.stopAt > 0 && ++recorder.lines == recorder.stopAt) ::kill(::getpid(), SIGTERM);
}

// "a/./b//c/../d" as "a/b/d".
std::string normalised(const std::string& path) {
  std::string out;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(at, end - at);
    if (part == "..") {
      std::size_t cut = out.rfind('/');
      out.erase(cut == std::string::npos ? 0 : cut);
    } else if (!part.empty() && part != ".") {
      out += "/" + part;
    }
    at = end + 1;
  }
  return out.empty() ? "/" : out;
}

std::string folderOf(int folder) {
  if (folder == AT_FDCWD) {
    char cwd[PATH_MAX];
    return ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string();
  }
  char link[64];
  char target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
  ssize_t length = ::readlink(link, target, sizeof target - 1);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// The name relative to the recorded folder, or "" when it lies elsewhere.
std::string nameOf(int folder, const char* path) {
  std::string whole = path[0] == '/' ? normalised(path) : normalised(folderOf(folder) + "/" + path);
  if (whole.size() <= recorder.root.size() || whole.compare(0, recorder.root.size(), recorder.root) != 0 ||
      whole[recorder.root.size()] != '/')
    return std::string();
  return whole.substr(recorder.root.size() + 1);
}

// The inode of a descriptor on the recorded folder's device; 0 otherwise.
ino_t inodeOf(int descriptor, struct stat* info = nullptr) {
  struct stat local {};
  if (info == nullptr) info = &local;
  if (::fstat(descriptor, info) != 0 || info->st_dev != recorder.device) return 0;
  return info->st_ino;
}

ino_t inodeAt(int folder, const char* path) {
  struct stat info {};
  if (::fstatat(folder, path, &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_dev != recorder.device) return 0;
  return info.st_ino;
}

std::string number(std::uint64_t value) { return std::to_string(value); }

int realOpen(const char* symbol, int folder, const char* path, int flags, mode_t mode) {
  if (std::strncmp(symbol, "openat", 6) == 0)
    return next<int (*)(int, const char*, int, ...)>(symbol)(folder, path, flags, mode);
  return next<int (*)(const char*, int, ...)>(symbol)(path, flags, mode);
}

int openRecorded(const char* symbol, int folder, const char* path, int flags, mode_t mode) {
  if (!setUp() || (flags & (O_CREAT | O_TRUNC)) == 0) return realOpen(symbol, folder, path, flags, mode);
  bool existed = inodeAt(folder, path) != 0;
  int descriptor = realOpen(symbol, folder, path, flags, mode);
  if (descriptor < 0) return descriptor;
  int saved = errno;
  struct stat info {};
  std::string name = nameOf(folder, path);
  ino_t inode = inodeOf(descriptor, &info);
  if (inode != 0 && S_ISREG(info.st_mode)) {
    if (!existed && !name.empty()) line("create " + number(inode) + " " + name + " " + number(info.st_mode & 07777));
    if (existed && (flags & O_TRUNC) != 0) line("trunc " + number(inode) + " 0");
  }
  errno = saved;
  return descriptor;
}

void recordWrite(int descriptor, off_t offset, const void* bytes, ssize_t written, bool synced) {
  if (written <= 0) return;
  struct stat info {};
  ino_t inode = inodeOf(descriptor, &info);
  if (inode == 0 || !S_ISREG(info.st_mode)) return;
  appendTo(recorder.data.c_str(), bytes, static_cast<std::size_t>(written));
  line("write " + number(inode) + " " + number(static_cast<std::uint64_t>(offset)) + " " +
       number(static_cast<std::uint64_t>(written)) + " " + number(recorder.dataSize) + (synced ? " synced" : ""));
  recorder.dataSize += static_cast<std::uint64_t>(written);
}

void recordOnInode(const char* what, int descriptor, const std::string& rest = std::string()) {
  ino_t inode = inodeOf(descriptor);
  if (inode != 0) line(std::string(what) + " " + number(inode) + rest);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
  va_end(arguments);
  return openRecorded("open", AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
  va_end(arguments);
  return openRecorded("open64", AT_FDCWD, path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
  va_end(arguments);
  return openRecorded("openat", folder, path, flags, mode);
}

ssize_t write(int descriptor, const void* bytes, size_t count) {
  auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  if (!setUp() || descriptor <= STDERR_FILENO) return real(descriptor, bytes, count);
  off_t offset = ::lseek(descriptor, 0, SEEK_CUR);
  int flags = ::fcntl(descriptor, F_GETFL);
  struct stat info {};
  if (flags != -1 && (flags & O_APPEND) != 0 && ::fstat(descriptor, &info) == 0) offset = info.st_size;
  ssize_t written = real(descriptor, bytes, count);
  int saved = errno;
  // A descriptor opened O_DSYNC (or O_SYNC) has the bytes on disk when the
  // write returns.
  bool synced = flags != -1 && (flags & O_DSYNC) == O_DSYNC;
  if (offset >= 0) recordWrite(descriptor, offset, bytes, written, synced);
  errno = saved;
  return written;
}

ssize_t pwrite(int descriptor, const void* bytes, size_t count, off_t offset) {
  ssize_t written = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(descriptor, bytes, count, offset);
  int saved = errno;
  int flags = ::fcntl(descriptor, F_GETFL);
  if (setUp()) recordWrite(descriptor, offset, bytes, written, flags != -1 && (flags & O_DSYNC) == O_DSYNC);
  errno = saved;
  return written;
}

int ftruncate(int descriptor, off_t length) {
  int result = next<int (*)(int, off_t)>("ftruncate")(descriptor, length);
  int saved = errno;
  if (result == 0 && setUp()) recordOnInode("trunc", descriptor, " " + number(static_cast<std::uint64_t>(length)));
  errno = saved;
  return result;
}

int fsync(int descriptor) {
  int result = next<int (*)(int)>("fsync")(descriptor);
  int saved = errno;
  if (result == 0 && setUp()) recordOnInode("fsync", descriptor);
  errno = saved;
  return result;
}

int fdatasync(int descriptor) {
  int result = next<int (*)(int)>("fdatasync")(descriptor);
  int saved = errno;
  if (result == 0 && setUp()) recordOnInode("fsync", descriptor);
  errno = saved;
  return result;
}

int sync_file_range(int descriptor, off64_t offset, off64_t count, unsigned int flags) {
  int result = next<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range")(descriptor, offset, count, flags);
  int saved = errno;
  if (result == 0 && setUp()) recordOnInode("nosync", descriptor);
  errno = saved;
  return result;
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  ino_t inode = setUp() ? inodeAt(fromFolder, from) : 0;
  int result = next<int (*)(int, const char*, int, const char*)>("renameat")(fromFolder, from, toFolder, to);
  int saved = errno;
  std::string fromName = inode != 0 ? nameOf(fromFolder, from) : std::string();
  std::string toName = inode != 0 ? nameOf(toFolder, to) : std::string();
  if (result == 0 && !fromName.empty() && !toName.empty())
    line("rename " + number(inode) + " " + fromName + " " + toName);
  errno = saved;
  return result;
}

int rename(const char* from, const char* to) { return renameat(AT_FDCWD, from, AT_FDCWD, to); }

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
  if (flags != 0 && setUp()) line(std::string("other renameat2 ") + from);
  return renameat(fromFolder, from, toFolder, to);
}

int unlinkat(int folder, const char* path, int flags) {
  ino_t inode = setUp() ? inodeAt(folder, path) : 0;
  int result = next<int (*)(int, const char*, int)>("unlinkat")(folder, path, flags);
  int saved = errno;
  std::string name = inode != 0 ? nameOf(folder, path) : std::string();
  if (result == 0 && !name.empty()) line("unlink " + number(inode) + " " + name);
  errno = saved;
  return result;
}

int unlink(const char* path) { return unlinkat(AT_FDCWD, path, 0); }

int futimens(int descriptor, const struct timespec times[2]) {
  int result = next<int (*)(int, const struct timespec*)>("futimens")(descriptor, times);
  int saved = errno;
  struct stat info {};
  if (result == 0 && setUp() && inodeOf(descriptor, &info) != 0) {
    line("time " + number(info.st_ino) + " " + number(static_cast<std::uint64_t>(info.st_mtim.tv_sec)) + " " +
         number(static_cast<std::uint64_t>(info.st_mtim.tv_nsec)));
  }
  errno = saved;
  return result;
}

int utimensat(int folder, const char* path, const struct timespec times[2], int flags) {
  int result = next<int (*)(int, const char*, const struct timespec*, int)>("utimensat")(folder, path, times, flags);
  int saved = errno;
  if (result == 0 && setUp() && !nameOf(folder, path).empty())
    line(std::string("other utimensat ") + nameOf(folder, path));
  errno = saved;
  return result;
}

int fchmod(int descriptor, mode_t mode) {
  int result = next<int (*)(int, mode_t)>("fchmod")(descriptor, mode);
  int saved = errno;
  if (result == 0 && setUp()) recordOnInode("mode", descriptor, " " + number(mode & 07777));
  errno = saved;
  return result;
}

int fchown(int descriptor, uid_t owner, gid_t group) {
  int result = next<int (*)(int, uid_t, gid_t)>("fchown")(descriptor, owner, group);
  int saved = errno;
  if (result == 0 && setUp()) recordOnInode("owner", descriptor);
  errno = saved;
  return result;
}

int fsetxattr(int descriptor, const char* name, const void* value, size_t size, int flags) {
  int result = next<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr")(descriptor, name, value, size, flags);
  int saved = errno;
  if (result == 0 && setUp()) recordOnInode("xattr", descriptor);
  errno = saved;
  return result;
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  int result = next<int (*)(int, const char*, int, const char*, int)>("linkat")(fromFolder, from, toFolder, to, flags);
  int saved = errno;
  if (result == 0 && setUp() && !nameOf(toFolder, to).empty()) line("other link " + nameOf(toFolder, to));
  errno = saved;
  return result;
}

int link(const char* from, const char* to) { return linkat(AT_FDCWD, from, AT_FDCWD, to, 0); }

int mkdir(const char* path, mode_t mode) {
  int result = next<int (*)(const char*, mode_t)>("mkdir")(path, mode);
  int saved = errno;
  if (result == 0 && setUp() && !nameOf(AT_FDCWD, path).empty()) line("other mkdir " + nameOf(AT_FDCWD, path));
  errno = saved;
  return result;
}

}  // extern "C"
