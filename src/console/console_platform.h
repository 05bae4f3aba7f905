// What the console asks of the platform (console_posix.cpp,
// console_win32.cpp): where the console is, how big, and a clock for the
// repaint throttle.
#pragma once

#include <cstdint>

#include "console/console_presenter.h"
#include "os/os_file.h"

namespace brax::os {

enum class ConsoleKind : std::uint8_t {
  none,          // no console and no usable standard output
  noBufferInfo,  // a console handle, but its size and cursor cannot be had
  terminal,      // a terminal that understands ANSI cursor movement
  screenBuffer,  // a console the platform paints itself (`presenter`)
  plainOutput,   // no terminal: standard output takes plain lines
};

struct ConsoleDevice {
  ConsoleKind kind = ConsoleKind::none;
  Handle handle = kNoHandle;
  // The window in cells, and the cursor in it counted from 1; 0 where the
  // platform cannot tell.
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t column = 0;
  std::int32_t row = 0;
  std::uint8_t attribute = 0x07;                // colours of every cell written
  const ConsolePresenter* presenter = nullptr;  // set for screenBuffer
};

// Finds the console once, at start-up.
ConsoleDevice findConsoleDevice();

// A clock that only moves forward, in nanoseconds from any origin.
std::int64_t monotonicNanoseconds();

}  // namespace brax::os
