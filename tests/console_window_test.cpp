#include <gtest/gtest.h>

#include "console/console.h"

using namespace brax;

// The console's window follows the size reported, within what a console
// can show: a broken report must not ask for gigabytes of cells.
TEST(ConsoleWindow, ReportedSizeIsBounded) {
  struct Case {
    const char* label;
    std::int32_t width;
    std::int32_t height;
    std::int32_t expectedWidth;
    std::int32_t expectedHeight;
  };
  const Case cases[] = {
      {"a terminal", 80, 24, 80, 24},
      {"one cell", 1, 1, 1, 1},
      {"at both limits", 1024, 32767, 1024, 32767},
      {"one past both limits", 1025, 32768, 1024, 32767},
      {"the largest a terminal can report", 65535, 65535, 1024, 32767},
      {"past the width only", 5000, 50, 1024, 50},
      {"past the height only", 100, 40000, 100, 32767},
      {"no size", 0, 0, 80, 25},
      {"a negative size", -1, -32768, 80, 25},
  };
  for (const Case& c : cases) {
    ConsoleWindow window = consoleWindowFor(c.width, c.height);
    EXPECT_EQ(window.width, c.expectedWidth) << c.label;
    EXPECT_EQ(window.height, c.expectedHeight) << c.label;
  }
}
