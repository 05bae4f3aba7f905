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
      {"a Windows screen buffer", 120, 9001, 120, 9001},
      {"the tallest Windows screen buffer", 200, 32767, 200, 32767},
      {"unknown", 0, 0, 80, 25},
      {"negative", -1, -32768, 80, 25},
      {"the largest a terminal can report", 65535, 65535, 1024, 32767},
      {"too wide only", 5000, 50, 1024, 50},
      {"too tall only", 100, 40000, 100, 32767},
      {"the largest kept", 1024, 32767, 1024, 32767},
      {"one cell", 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    ConsoleWindow window = consoleWindowFor(c.width, c.height);
    EXPECT_EQ(window.width, c.expectedWidth) << c.label;
    EXPECT_EQ(window.height, c.expectedHeight) << c.label;
  }
}
