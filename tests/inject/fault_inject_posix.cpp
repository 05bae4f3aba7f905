// A test-only library, preloaded into brax (LD_PRELOAD), that makes chosen
// calls to the C library fail. It reads BRAX_FAULTS, a comma-separated list
// of KIND:ERROR:WHICH, for instance
//
//   BRAX_FAULTS=flock:ENOLCK:all,write:ENOSPC:3
//
// KIND is one of the kinds below, ERROR an errno name (EIO, ENOSPC, EACCES,
// EINTR, EAGAIN, ENOLCK, EFBIG, or "short" for a write that takes fewer
// bytes), WHICH "all" or the number of the call that fails (counted from 1
// per kind). ERROR may also be stop signals joined by '+' (SIGTERM,
// SIGINT+SIGTERM): the chosen call then sends them to brax, in that order,
// and goes on unchanged, so a stop lands exactly there ("nanosleep:SIGTERM:1"
// stops the first pause of a wait for a held file). With BRAX_FAULT_COUNTS=FILE it writes, at exit, how many calls
// of each kind the process made, one "KIND COUNT" line each (brax ends with
// _exit, which runs no exit handlers, so _exit itself is caught too).
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

enum Kind {
  kOpen,
  kRead,
  kWrite,
  kLseek,
  kFstat,
  kFlock,
  kFcntlLock,
  kFtruncate,
  kFutimens,
  kRename,
  kClose,
  kFsync,
  kReaddir,
  kUnlink,
  kOpenat,
  kUnlinkat,
  kStat,
  kFchown,
  kFchmod,
  kXattr,
  kDup,
  kLease,
  kReadlink,
  kNanosleep,
  kFallocate,
  kKindCount
};
const char* const kKindNames[kKindCount] = {"open",  "read",       "write",     "lseek",    "fstat",
                                            "flock", "fcntl-lock", "ftruncate", "futimens", "rename",
                                            "close", "fsync",      "readdir",   "unlink",   "openat",
                                            "unlinkat", "stat",    "fchown",    "fchmod",   "xattr",
                                            "dup",      "lease",   "readlink",  "nanosleep",
                                            "fallocate"};

struct Fault {
  int error;   // 0: none; -1: a short write
  long which;  // 0: every call
  int signals[4];  // stop signals the call sends instead of failing
  int signalCount;
};

struct Injector {
  bool ready = false;
  Fault faults[kKindCount] = {};
  long counts[kKindCount] = {};
  const char* countsFile = nullptr;
} injector;

int errorNamed(const char* name, std::size_t length) {
  struct Named {
    const char* name;
    int error;
  };
  static const Named kNames[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EINTR", EINTR},
                                 {"EAGAIN", EAGAIN}, {"ENOLCK", ENOLCK}, {"EFBIG", EFBIG},   {"EPERM", EPERM},
                                 {"EROFS", EROFS},   {"EBUSY", EBUSY},   {"short", -1}};
  for (const Named& named : kNames) {
    if (std::strlen(named.name) == length && std::strncmp(named.name, name, length) == 0) return named.error;
  }
  return 0;
}

// "SIGTERM", "SIGINT+SIGTERM": the signals in `fault`; false for no such
// text. SIGSTOP holds the run at that call until the test sends SIGCONT, so
// the test can look at what stands at that moment.
bool signalsNamed(const char* name, std::size_t length, Fault& fault) {
  struct Named {
    const char* name;
    int signal;
  };
  static const Named kNames[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP},
                                 {"SIGSTOP", SIGSTOP}};
  fault.signalCount = 0;
  while (length > 0) {
    const char* plus = static_cast<const char*>(std::memchr(name, '+', length));
    std::size_t part = plus == nullptr ? length : static_cast<std::size_t>(plus - name);
    int found = 0;
    for (const Named& named : kNames) {
      if (std::strlen(named.name) == part && std::strncmp(named.name, name, part) == 0) found = named.signal;
    }
    if (found == 0 || fault.signalCount == 4) return false;
    fault.signals[fault.signalCount++] = found;
    name += part;
    length -= part;
    if (plus != nullptr) {
      ++name;
      --length;
    }
  }
  return fault.signalCount > 0;
}

void writeCounts() {
  if (injector.countsFile == nullptr) return;
  FILE* out = std::fopen(injector.countsFile, "w");
  if (out == nullptr) return;
  for (int kind = 0; kind < kKindCount; ++kind)
    std::fprintf(out, "%s %ld\n", kKindNames[kind], injector.counts[kind]);
  std::fclose(out);
}

void setUp() {
  if (injector.ready) return;
  injector.ready = true;
  injector.countsFile = std::getenv("BRAX_FAULT_COUNTS");
  const char* faultList = std::getenv("BRAX_FAULTS");
  while (faultList != nullptr && *faultList != '\0') {
    const char* end = std::strchr(faultList, ',');
    if (end == nullptr) end = faultList + std::strlen(faultList);
    const char* colon1 =
        static_cast<const char*>(std::memchr(faultList, ':', static_cast<std::size_t>(end - faultList)));
    const char* colon2 = colon1 == nullptr
                             ? nullptr
                             : static_cast<const char*>(
                                   std::memchr(colon1 + 1, ':', static_cast<std::size_t>(end - colon1 - 1)));
    if (colon2 != nullptr) {
      for (int kind = 0; kind < kKindCount; ++kind) {
        std::size_t length = static_cast<std::size_t>(colon1 - faultList);
        if (std::strlen(kKindNames[kind]) == length && std::strncmp(kKindNames[kind], faultList, length) == 0) {
          std::size_t errorLength = static_cast<std::size_t>(colon2 - colon1 - 1);
          if (!signalsNamed(colon1 + 1, errorLength, injector.faults[kind])) {
            injector.faults[kind].error = errorNamed(colon1 + 1, errorLength);
          }
          injector.faults[kind].which = std::strncmp(colon2 + 1, "all", 3) == 0 ? 0 : std::atol(colon2 + 1);
        }
      }
    }
    faultList = *end == ',' ? end + 1 : end;
  }
}

// Counts the call; the error to fail it with, or 0 to let it through.
int faultFor(Kind kind) {
  setUp();
  long number = ++injector.counts[kind];
  const Fault& fault = injector.faults[kind];
  if (fault.signalCount > 0 && (fault.which == 0 || fault.which == number)) {
    for (int i = 0; i < fault.signalCount; ++i) kill(getpid(), fault.signals[i]);
    return 0;
  }
  if (fault.error == 0) return 0;
  return fault.which == 0 || fault.which == number ? fault.error : 0;
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool isLockCommand(int command) {
  return command == F_SETLK || command == F_SETLKW || command == F_GETLK || command == F_OFD_SETLK ||
         command == F_OFD_SETLKW || command == F_OFD_GETLK;
}

int openThrough(const char* symbol, const char* path, int flags, mode_t mode) {
  if (int error = faultFor(kOpen)) {
    errno = error;
    return -1;
  }
  return next<int (*)(const char*, int, ...)>(symbol)(path, flags, mode);
}

int fcntlThrough(const char* symbol, int descriptor, int command, void* argument) {
  if (isLockCommand(command) || command == F_SETLEASE) {
    if (int error = faultFor(command == F_SETLEASE ? kLease : kFcntlLock)) {
      errno = error;
      return -1;
    }
  }
  return next<int (*)(int, int, ...)>(symbol)(descriptor, command, argument);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
  va_end(arguments);
  return openThrough("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
  va_end(arguments);
  return openThrough("open64", path, flags, mode);
}

ssize_t read(int descriptor, void* buffer, size_t count) {
  if (int error = faultFor(kRead)) {
    errno = error;
    return -1;
  }
  return next<ssize_t (*)(int, void*, size_t)>("read")(descriptor, buffer, count);
}

ssize_t write(int descriptor, const void* bytes, size_t count) {
  // Standard output and error stay untouched: the report must get out.
  int error = descriptor > STDERR_FILENO ? faultFor(kWrite) : 0;
  if (error == -1 && count > 1)
    return next<ssize_t (*)(int, const void*, size_t)>("write")(descriptor, bytes, count / 2);
  if (error > 0) {
    errno = error;
    return -1;
  }
  return next<ssize_t (*)(int, const void*, size_t)>("write")(descriptor, bytes, count);
}

off_t lseek(int descriptor, off_t offset, int whence) {
  if (int error = faultFor(kLseek)) {
    errno = error;
    return -1;
  }
  return next<off_t (*)(int, off_t, int)>("lseek")(descriptor, offset, whence);
}

int fstat(int descriptor, struct stat* status) {
  if (int error = faultFor(kFstat)) {
    errno = error;
    return -1;
  }
  return next<int (*)(int, struct stat*)>("fstat")(descriptor, status);
}

int flock(int descriptor, int operation) {
  if (int error = faultFor(kFlock)) {
    errno = error;
    return -1;
  }
  return next<int (*)(int, int)>("flock")(descriptor, operation);
}

int fcntl(int descriptor, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  return fcntlThrough("fcntl", descriptor, command, argument);
}

int fcntl64(int descriptor, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  return fcntlThrough("fcntl64", descriptor, command, argument);
}

int ftruncate(int descriptor, off_t length) {
  if (int error = faultFor(kFtruncate)) {
    errno = error;
    return -1;
  }
  return next<int (*)(int, off_t)>("ftruncate")(descriptor, length);
}

int futimens(int descriptor, const struct timespec times[2]) {
  if (int error = faultFor(kFutimens)) {
    errno = error;
    return -1;
  }
  return next<int (*)(int, const struct timespec*)>("futimens")(descriptor, times);
}

int rename(const char* from, const char* to) {
  if (int error = faultFor(kRename)) {
    errno = error;
    return -1;
  }
  return next<int (*)(const char*, const char*)>("rename")(from, to);
}

// The walk's and the folder handles' own calls: renameat counts as a
// rename, readlinkat is a kind of its own.
int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  if (int error = faultFor(kRename)) {
    errno = error;
    return -1;
  }
  return next<int (*)(int, const char*, int, const char*)>("renameat")(fromFolder, from, toFolder, to);
}

ssize_t readlinkat(int folder, const char* path, char* target, size_t size) {
  if (int error = faultFor(kReadlink)) {
    errno = error;
    return -1;
  }
  return next<ssize_t (*)(int, const char*, char*, size_t)>("readlinkat")(folder, path, target, size);
}

int close(int descriptor) {
  int error = descriptor > STDERR_FILENO ? faultFor(kClose) : 0;
  int result = next<int (*)(int)>("close")(descriptor);
  if (error != 0) {
    errno = error;  // as Linux does: the descriptor is gone all the same
    return -1;
  }
  return result;
}

int fsync(int descriptor) {
  if (int error = faultFor(kFsync)) {
    errno = error;
    return -1;
  }
  return next<int (*)(int)>("fsync")(descriptor);
}

struct dirent* readdir(DIR* directory) {
  if (int error = faultFor(kReaddir)) {
    errno = error;
    return nullptr;
  }
  return next<struct dirent* (*)(DIR*)>("readdir")(directory);
}

void _exit(int status) {
  writeCounts();
  next<void (*)(int)>("_exit")(status);
  __builtin_unreachable();
}

int unlink(const char* path) {
  if (int error = faultFor(kUnlink)) {
    errno = error;
    return -1;
  }
  return next<int (*)(const char*)>("unlink")(path);
}

int openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
  va_end(arguments);
  if (int error = faultFor(kOpenat)) {
    errno = error;
    return -1;
  }
  return next<int (*)(int, const char*, int, ...)>("openat")(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
  va_end(arguments);
  if (int error = faultFor(kOpenat)) {
    errno = error;
    return -1;
  }
  return next<int (*)(int, const char*, int, ...)>("openat64")(folder, path, flags, mode);
}

int unlinkat(int folder, const char* path, int flags) {
  if (int error = faultFor(kUnlinkat)) {
    errno = error;
    return -1;
  }
  return next<int (*)(int, const char*, int)>("unlinkat")(folder, path, flags);
}

int stat(const char* path, struct stat* status) {
  if (int error = faultFor(kStat)) {
    errno = error;
    return -1;
  }
  return next<int (*)(const char*, struct stat*)>("stat")(path, status);
}

int lstat(const char* path, struct stat* status) {
  if (int error = faultFor(kStat)) {
    errno = error;
    return -1;
  }
  return next<int (*)(const char*, struct stat*)>("lstat")(path, status);
}

int fstatat(int folder, const char* path, struct stat* status, int flags) {
  if (int error = faultFor(kStat)) {
    errno = error;
    return -1;
  }
  return next<int (*)(int, const char*, struct stat*, int)>("fstatat")(folder, path, status, flags);
}

int fchown(int descriptor, uid_t owner, gid_t group) {
  if (int error = faultFor(kFchown)) {
    errno = error;
    return -1;
  }
  return next<int (*)(int, uid_t, gid_t)>("fchown")(descriptor, owner, group);
}

int fchmod(int descriptor, mode_t mode) {
  if (int error = faultFor(kFchmod)) {
    errno = error;
    return -1;
  }
  return next<int (*)(int, mode_t)>("fchmod")(descriptor, mode);
}

ssize_t flistxattr(int descriptor, char* names, size_t size) {
  if (int error = faultFor(kXattr)) {
    errno = error;
    return -1;
  }
  return next<ssize_t (*)(int, char*, size_t)>("flistxattr")(descriptor, names, size);
}

int nanosleep(const struct timespec* pause, struct timespec* left) {
  faultFor(kNanosleep);
  return next<int (*)(const struct timespec*, struct timespec*)>("nanosleep")(pause, left);
}

int fallocate(int descriptor, int mode, off_t offset, off_t length) {
  if (int error = faultFor(kFallocate)) {
    errno = error;
    return -1;
  }
  return next<int (*)(int, int, off_t, off_t)>("fallocate")(descriptor, mode, offset, length);
}

int fallocate64(int descriptor, int mode, off64_t offset, off64_t length) {
  if (int error = faultFor(kFallocate)) {
    errno = error;
    return -1;
  }
  return next<int (*)(int, int, off64_t, off64_t)>("fallocate64")(descriptor, mode, offset, length);
}

int dup(int descriptor) {
  if (int error = faultFor(kDup)) {
    errno = error;
    return -1;
  }
  return next<int (*)(int)>("dup")(descriptor);
}

}  // extern "C"
