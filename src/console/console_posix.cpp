// Finding the console on POSIX: the terminal of standard output, else the
// controlling terminal (/dev/tty; standard output then receives nothing
// from the console), else - no terminal at all, as under cron or in a
// pipeline - standard output for a plain transcript.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "console/console_platform.h"
#include "platform/descriptor_posix.h"

namespace brax::os {
namespace {

ConsoleDevice terminalDevice(int fd) {
  ConsoleDevice device;
  device.kind = ConsoleKind::terminal;
  device.handle = fd;
  winsize size{};
  if (uninterrupted([&] { return ioctl(fd, TIOCGWINSZ, &size); }) == 0 && size.ws_col > 0 &&
      size.ws_row > 0) {
    device.width = size.ws_col;
    device.height = size.ws_row;
  }
  return device;  // the cursor's place cannot be asked without reading the terminal
}

// Standard output is usable when it is open for writing.
bool standardOutputWritable() {
  int flags = uninterrupted([] { return fcntl(STDOUT_FILENO, F_GETFL); });
  if (flags < 0) return false;
  int access = flags & O_ACCMODE;
  return access == O_WRONLY || access == O_RDWR;
}

}  // namespace

ConsoleDevice findConsoleDevice() {
  if (isatty(STDOUT_FILENO) == 1) return terminalDevice(STDOUT_FILENO);
  int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) return terminalDevice(fd);
  ConsoleDevice device;
  if (standardOutputWritable()) {
    device.kind = ConsoleKind::plainOutput;
    device.handle = STDOUT_FILENO;
  }
  return device;
}

std::int64_t monotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace brax::os
