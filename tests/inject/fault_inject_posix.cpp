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
// before it goes on unchanged ("nanosleep:SIGTERM:1" stops the first pause
// of a wait for a held file). A kind, error or number it does not know ends the process at
// once with status 120 and a line on standard error: a misspelt fault
// would quietly test nothing. With BRAX_FAULT_COUNTS=FILE it writes, at
// exit, how many calls of each kind the process made, one "KIND COUNT" line
// each (brax ends with _exit, which runs no exit handlers, so _exit itself
// is caught too).
//
// It also stops a run at a chosen point, so a test need not guess a delay:
//
//   BRAX_STOP=KIND:K[:PATTERN]   right after the K-th call of KIND (open,
//                                read, write, flock, fcntl-lock, rename,
//                                fsync) on a file whose name matches
//                                PATTERN (fnmatch, '*' matching '/' too;
//                                the name a descriptor was opened under,
//                                as /proc/self/fd shows it; for rename
//                                either name)
//   BRAX_STOP_SIGNAL=TERM        the signal then raised (TERM, INT, HUP,
//                                KILL; TERM when unset)
//   BRAX_STOP_MARK=FILE          written just before the signal, so the
//                                test knows the point was reached
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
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

// Where a run is stopped: the K-th call of a kind on a matching file.
struct StopPoint {
  int kind = -1;  // -1: none
  long which = 0;
  const char* pattern = "*";
  long seen = 0;
  int signal = SIGTERM;
  const char* mark = nullptr;
};

struct Injector {
  bool ready = false;
  Fault faults[kKindCount] = {};
  long counts[kKindCount] = {};
  const char* countsFile = nullptr;
  StopPoint stop;
} injector;

// RTLD_NEXT starts the search after this library. Calling the function by its plain name would
// come back to the wrapper and recurse. Function must be the exact pointer type of the symbol,
// since nothing checks the cast.
template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

[[noreturn]] void refuse(const char* variable, const char* text) {
  std::fprintf(stderr, "fault_inject_posix: %s=%s names no known call, error or number\n", variable, text);
  std::fflush(stderr);
  next<void (*)(int)>("_exit")(120);
  __builtin_unreachable();
}

int kindNamed(const char* name, std::size_t length) {
  for (int kind = 0; kind < kKindCount; ++kind) {
    if (std::strlen(kKindNames[kind]) == length && std::strncmp(kKindNames[kind], name, length) == 0) return kind;
  }
  return -1;
}

// The name is a slice of the environment string with no terminator of its own, so the length has
// to match as well as the characters; otherwise a prefix such as "EIO" would match a longer word.
// An unknown name gives 0, which faultFor reads as no fault.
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

// Does nothing unless a file was named, and gives up silently if it cannot be opened, so the exit
// under way goes on either way.
void writeCounts() {
  if (injector.countsFile == nullptr) return;
  FILE* out = std::fopen(injector.countsFile, "w");
  if (out == nullptr) return;
  for (int kind = 0; kind < kKindCount; ++kind)
    std::fprintf(out, "%s %ld\n", kKindNames[kind], injector.counts[kind]);
  std::fclose(out);
}

// A positive number, or 0 for "all" where that is allowed; -1 otherwise.
long numberIn(const char* text, std::size_t length, bool allowAll) {
  if (allowAll && length == 3 && std::strncmp(text, "all", 3) == 0) return 0;
  if (length == 0 || length > 9) return -1;
  long number = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    number = number * 10 + (text[i] - '0');
  }
  return number > 0 ? number : -1;
}

void readFaults() {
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
    if (colon2 == nullptr) refuse("BRAX_FAULTS", std::getenv("BRAX_FAULTS"));
    int kind = kindNamed(faultList, static_cast<std::size_t>(colon1 - faultList));
    std::size_t errorLength = static_cast<std::size_t>(colon2 - colon1 - 1);
    Fault fault{};
    if (!signalsNamed(colon1 + 1, errorLength, fault)) fault.error = errorNamed(colon1 + 1, errorLength);
    fault.which = numberIn(colon2 + 1, static_cast<std::size_t>(end - colon2 - 1), true);
    if (kind < 0 || (fault.error == 0 && fault.signalCount == 0) || fault.which < 0 ||
        (fault.error == -1 && kind != kWrite)) {
      refuse("BRAX_FAULTS", std::getenv("BRAX_FAULTS"));
    }
    injector.faults[kind] = fault;
    faultList = *end == ',' ? end + 1 : end;
  }
}

void readStopPoint() {
  const char* point = std::getenv("BRAX_STOP");
  if (point == nullptr || *point == '\0') return;
  const char* colon1 = std::strchr(point, ':');
  if (colon1 == nullptr) refuse("BRAX_STOP", point);
  const char* colon2 = std::strchr(colon1 + 1, ':');
  const char* numberEnd = colon2 == nullptr ? colon1 + std::strlen(colon1) : colon2;
  StopPoint& stop = injector.stop;
  stop.kind = kindNamed(point, static_cast<std::size_t>(colon1 - point));
  stop.which = numberIn(colon1 + 1, static_cast<std::size_t>(numberEnd - colon1 - 1), false);
  if (colon2 != nullptr) stop.pattern = colon2 + 1;
  const bool stoppable = stop.kind == kOpen || stop.kind == kRead || stop.kind == kWrite || stop.kind == kFlock ||
                         stop.kind == kFcntlLock || stop.kind == kRename || stop.kind == kFsync;
  if (!stoppable || stop.which < 1) refuse("BRAX_STOP", point);
  const char* signalName = std::getenv("BRAX_STOP_SIGNAL");
  if (signalName != nullptr && *signalName != '\0') {
    static const struct {
      const char* name;
      int signal;
    } kSignals[] = {{"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}, {"KILL", SIGKILL}};
    stop.signal = 0;
    for (const auto& named : kSignals) {
      if (std::strcmp(named.name, signalName) == 0) stop.signal = named.signal;
    }
    if (stop.signal == 0) refuse("BRAX_STOP_SIGNAL", signalName);
  }
  stop.mark = std::getenv("BRAX_STOP_MARK");
}

void setUp() {
  if (injector.ready) return;
  injector.ready = true;
  injector.countsFile = std::getenv("BRAX_FAULT_COUNTS");
  readFaults();
  readStopPoint();
}

// Before main: a fault the injector does not know ends the run before it
// has done anything.
[[gnu::constructor]] void setUpAtStart() { setUp(); }

bool nameMatches(const char* path, int descriptor) {
  const char* pattern = injector.stop.pattern;
  if (std::strcmp(pattern, "*") == 0) return true;
  char linked[4096];
  if (path == nullptr) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    ssize_t length = ::readlink(link, linked, sizeof linked - 1);
    if (length < 0) return false;
    linked[length] = '\0';
    path = linked;
  }
  return fnmatch(pattern, path, 0) == 0;
}

// After a call of `kind` on `path` (or, where it is null, on `descriptor`):
// at the chosen point, the mark is written and the signal raised.
void stopPoint(Kind kind, const char* path, int descriptor = -1, const char* otherPath = nullptr) {
  StopPoint& stop = injector.stop;
  if (stop.kind != kind || stop.seen >= stop.which) return;
  if (!nameMatches(path, descriptor) && (otherPath == nullptr || !nameMatches(otherPath, -1))) return;
  if (++stop.seen != stop.which) return;
  int savedErrno = errno;
  if (stop.mark != nullptr) {
    int mark = next<int (*)(const char*, int, ...)>("open")(stop.mark, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                                                             0644);
    if (mark >= 0) {
      char text[128];
      int length = std::snprintf(text, sizeof text, "%s %ld\n", kKindNames[kind], stop.which);
      next<ssize_t (*)(int, const void*, size_t)>("write")(mark, text, static_cast<std::size_t>(length));
      next<int (*)(int)>("close")(mark);
    }
  }
  ::raise(stop.signal);
  errno = savedErrno;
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

// Queries for a lock (F_GETLK, F_OFD_GETLK) count as lock calls just like setting one.
bool isLockCommand(int command) {
  return command == F_SETLK || command == F_SETLKW || command == F_GETLK || command == F_OFD_SETLK ||
         command == F_OFD_SETLKW || command == F_OFD_GETLK;
}

int openThrough(const char* symbol, const char* path, int flags, mode_t mode) {
  int result = -1;
  if (int error = faultFor(kOpen)) {
    errno = error;
  } else {
    result = next<int (*)(const char*, int, ...)>(symbol)(path, flags, mode);
  }
  stopPoint(kOpen, path);
  return result;
}

int fcntlThrough(const char* symbol, int descriptor, int command, void* argument) {
  if (isLockCommand(command) || command == F_SETLEASE) {
    if (int error = faultFor(command == F_SETLEASE ? kLease : kFcntlLock)) {
      errno = error;
      return -1;
    }
  }
  int result = next<int (*)(int, int, ...)>(symbol)(descriptor, command, argument);
  if (isLockCommand(command)) stopPoint(kFcntlLock, nullptr, descriptor);
  return result;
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
  ssize_t got = next<ssize_t (*)(int, void*, size_t)>("read")(descriptor, buffer, count);
  stopPoint(kRead, nullptr, descriptor);
  return got;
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
  ssize_t put = next<ssize_t (*)(int, const void*, size_t)>("write")(descriptor, bytes, count);
  if (descriptor > STDERR_FILENO) stopPoint(kWrite, nullptr, descriptor);
  return put;
}

off_t lseek(int descriptor, off_t offset, int whence) {
  if (int error = faultFor(kLseek)) {
    errno = error;
    return -1;
  }
  return next<off_t (*)(int, off_t, int)>("lseek")(descriptor, offset, whence);
}

// Has a kind of its own; the calls that take a path share kStat.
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
  int result = next<int (*)(int, int)>("flock")(descriptor, operation);
  stopPoint(kFlock, nullptr, descriptor);
  return result;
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
  int result = next<int (*)(const char*, const char*)>("rename")(from, to);
  stopPoint(kRename, from, -1, to);
  return result;
}

// Renames through folder handles (the walk's) count as renames too.
int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  if (int error = faultFor(kRename)) {
    errno = error;
    return -1;
  }
  int result = next<int (*)(int, const char*, int, const char*)>("renameat")(fromFolder, from, toFolder, to);
  stopPoint(kRename, from, -1, to);
  return result;
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  if (int error = faultFor(kRename)) {
    errno = error;
    return -1;
  }
  int result = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(fromFolder, from, toFolder,
                                                                                         to, flags);
  stopPoint(kRename, from, -1, to);
  return result;
}

// The walk's own look at a link is a kind of its own.
ssize_t readlinkat(int folder, const char* path, char* target, size_t size) {
  if (int error = faultFor(kReadlink)) {
    errno = error;
    return -1;
  }
  return next<ssize_t (*)(int, const char*, char*, size_t)>("readlinkat")(folder, path, target, size);
}

// The fault is looked up first, but the real close runs in either case, so an injected error leaks
// no descriptor. Descriptors 0 to 2 are closed without being counted.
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
  int result = next<int (*)(int)>("fsync")(descriptor);
  stopPoint(kFsync, nullptr, descriptor);
  return result;
}

// A null result also marks the end of the directory. Only errno tells the two apart, so a caller
// has to clear it before the call to notice this fault.
struct dirent* readdir(DIR* directory) {
  if (int error = faultFor(kReaddir)) {
    errno = error;
    return nullptr;
  }
  return next<struct dirent* (*)(DIR*)>("readdir")(directory);
}

// The counts are written first because the real _exit does not return.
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

// openat and openat64 alike: the mode only where the flags make a file.
static int openatThrough(const char* real, int folder, const char* path, int flags, mode_t mode) {
  if (int error = faultFor(kOpenat)) {
    errno = error;
    return -1;
  }
  return next<int (*)(int, const char*, int, ...)>(real)(folder, path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
  va_end(arguments);
  return openatThrough("openat", folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
  va_end(arguments);
  return openatThrough("openat64", folder, path, flags, mode);
}

int unlinkat(int folder, const char* path, int flags) {
  if (int error = faultFor(kUnlinkat)) {
    errno = error;
    return -1;
  }
  return next<int (*)(int, const char*, int)>("unlinkat")(folder, path, flags);
}

// stat, lstat and fstatat draw on one counter: after one stat and one lstat, an fstatat is call 3
// of "stat".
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
