#include "runtime/startup.h"

#include <cstdlib>

#include "run/run_driver.h"
#include "runtime/console.h"
#include "runtime/file_time.h"

TextFile standardInput;
TextFile reportOut;
TextFile errorOut;

namespace {
void writeHex8(TextFile& file, std::uintptr_t value) {
  char digits[8];
  for (int i = 7; i >= 0; --i) {
    digits[i] = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  }
  writeText(file, std::string_view(digits, 8));
}
}  // namespace

// Provisional frame: the full fault handling and caller list come with the
// start-up module; until then a fatal error writes the first report line.
void startUp() {
  os::Handle input = os::standardHandle(os::StandardStream::input);
  os::Handle output = os::standardHandle(os::StandardStream::output);
  os::Handle error = os::standardHandle(os::StandardStream::error);
  setStandardHandles(input, output, error);
  bindOpenHandle(standardInput, input, FileMode::reading, nullptr, false);
  bindOpenHandle(reportOut, output, FileMode::writing, writeBufferToHandle, true);
  bindOpenHandle(errorOut, error, FileMode::writing, writeBufferToHandle, true);
  captureProgramPath();
  setIoCode(0);
  initConsole();
  runConversion();
  haltRun(0);
}

void fatalRunError(std::uint16_t code) {
  presentConsole();
  setIoCode(0);
  writeText(reportOut, "Runtime error ");
  writeInt(reportOut, code);
  writeText(reportOut, " at 0x");
  writeHex8(reportOut, 0);
  endLine(reportOut);
  std::_Exit(code > 255 ? 255 : code);
}

void haltRun(std::uint8_t status) {
  std::_Exit(status);
}

void checkRange(std::int32_t value, std::int32_t low, std::int32_t high) {
  if (value < low || value > high) fatalRunError(201);
}

std::int32_t checkedAdd(std::int32_t a, std::int32_t b) {
  std::int32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) fatalRunError(215);
  return sum;
}
