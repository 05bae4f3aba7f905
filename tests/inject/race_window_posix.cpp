// A test-only library, preloaded into brax (LD_PRELOAD), that holds a run
// still just before one chosen open, so a test can change the folders
// under the run at exactly that moment: the window between looking at a
// name and using it, widened on purpose.
//
//   BRAX_PAUSE_AT=TEXT:K   the K-th open (open, openat; not O_PATH, which
//                          only looks) of a name that holds TEXT
//   BRAX_PAUSE_MARK=FILE   created when that open is reached; the open
//                          waits until the test removes FILE (at most 20
//                          seconds), then goes on
//
// It fails nothing and changes nothing else: brax itself is not built for
// it and pays nothing.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

struct Window {
  bool ready = false;
  char text[256] = {};
  long which = 0;
  long seen = 0;
  const char* mark = nullptr;
} window;

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void setUp() {
  if (window.ready) return;
  window.ready = true;
  const char* at = std::getenv("BRAX_PAUSE_AT");
  window.mark = std::getenv("BRAX_PAUSE_MARK");
  const char* colon = at == nullptr ? nullptr : std::strrchr(at, ':');
  if (colon == nullptr || window.mark == nullptr || static_cast<std::size_t>(colon - at) >= sizeof window.text) return;
  std::memcpy(window.text, at, static_cast<std::size_t>(colon - at));
  window.which = std::atol(colon + 1);
}

bool holds(const char* name, const char* text) { return text[0] != '\0' && std::strstr(name, text) != nullptr; }

// Before the open runs: the mark, then the wait for the test.
void pauseBefore(const char* name, int flags) {
  setUp();
  if (window.which == 0 || (flags & O_PATH) != 0 || !holds(name, window.text)) return;
  if (++window.seen != window.which) return;
  int marked = next<int (*)(const char*, int, ...)>("open")(window.mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (marked < 0) return;
  ::close(marked);
  for (int waited = 0; waited < 2000 && ::access(window.mark, F_OK) == 0; ++waited) {
    timespec pause{0, 10'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

mode_t modeOf(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  pauseBefore(path, flags);
  return next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  pauseBefore(path, flags);
  return next<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  pauseBefore(path, flags);
  return next<int (*)(int, const char*, int, ...)>("openat")(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  pauseBefore(path, flags);
  return next<int (*)(int, const char*, int, ...)>("openat64")(folder, path, flags, mode);
}

}  // extern "C"
