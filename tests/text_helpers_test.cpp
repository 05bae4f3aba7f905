/*
 * Checks the text helpers against tables of inputs and expected results, comparing the view of
 * each returned text and naming the failing row by its label or input. The string tests need no
 * files. The last test works on a real file in a scratch folder and also reads ioStatus, which the
 * probing must leave at 0.
 */
#include "convert/text_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "process/program_path.h"
#include "files/text_file.h"
#include "support/scratch_folder.h"

using namespace brax;

namespace {

struct TextCase {
  const char* label;
  std::string input;
  std::string expected;
};

// The characters just outside a-z and A-Z (`, {, @ and [) catch a range that is off by one. Bytes
// from 0x80 up must pass through unchanged.
TEST(TextHelpers, UpperAsciiChangesOnlyAsciiLetters) {
  const TextCase cases[] = {
      {"path", "c:\\fido\\pnt24.999", "C:\\FIDO\\PNT24.999"},
      {"high byte stays", "a\x84z\xE4", "A\x84Z\xE4"},
      {"around the letters", "`az{@AZ[", "`AZ{@AZ["},
      {"empty", "", ""},
  };
  for (const TextCase& c : cases) EXPECT_EQ(upperAscii(BoundedText(c.input)).view(), c.expected) << c.label;
}

TEST(TextHelpers, TrimSpacesRemovesOnlyOuterSpaces) {
  const TextCase cases[] = {
      {"both sides", "  A B  ", "A B"},
      {"spaces only", "   ", ""},
      {"empty", "", ""},
      {"tabs stay", "\tA\t ", "\tA\t"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(trimSpaces(BoundedText(c.input)).view(), c.expected) << c.label;
}

// The width is a minimum: 7 at width 3 gains two zeros, while 123 at width 2 keeps all its digits.
TEST(TextHelpers, ZeroPad) {
  struct Case {
    std::uint16_t value;
    int width;
    const char* expected;
  } const cases[] = {
      {5, 2, "05"}, {7, 3, "007"}, {0, 3, "000"}, {4, 1, "4"}, {123, 2, "123"}, {65535, 3, "65535"},
  };
  for (const Case& c : cases) EXPECT_EQ(zeroPad(c.value, c.width).view(), c.expected) << c.value;
}

// Fields count from 1, and empty ones count too, so x is field 3 of ",,x,". Text after the last
// comma is no field: "Zone,2" has no field 2, but "Zone,2," does.
TEST(TextHelpers, CommaFieldNeedsTheClosingComma) {
  struct Case {
    const char* line;
    int n;
    const char* expected;
  } const cases[] = {
      {"Host,24406,2:250/300,Bonn", 1, "Host"},
      {"Host,24406,2:250/300,Bonn", 2, "24406"},
      {"Host,24406,2:250/300,Bonn", 3, "2:250/300"},
      {"Host,24406,2:250/300,Bonn", 4, ""},
      {",1,Point_Name,Bonn", 1, ""},
      {"Zone,2", 2, ""},
      {"Zone,2,", 2, "2"},
      {"", 1, ""},
      {";A comment", 1, ""},
      {",,x,", 2, ""},
      {",,x,", 3, "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(commaField(c.line, c.n).view(), c.expected) << c.line << " #" << c.n;
}

// Both cuts apply to one input: 2:250/300.0 loses the zone up to the colon and the point from the
// dot, leaving 250/300.
TEST(TextHelpers, NetNodeOf) {
  const TextCase cases[] = {
      {"zone", "2:250/300", "250/300"},
      {"zone and point", "2:250/300.0", "250/300"},
      {"plain", "250/300", "250/300"},
      {"point", "250/300.7", "250/300"},
      {"empty", "", ""},
      {"colon first", ":250/300", "250/300"},
      {"colon last", "2:", ""},
      {"spaces stay", " 2: 250/300 ", " 250/300 "},
  };
  for (const TextCase& c : cases) EXPECT_EQ(netNodeOf(BoundedText(c.input)).view(), c.expected) << c.label;
}

TEST(TextHelpers, DirectoryOf) {
  EXPECT_EQ(directoryOf("C:\\FIDO\\BIN\\CONV.EXE").view(), "C:\\FIDO\\BIN\\");
  // Forward slashes separate too, and come back as backslashes.
  EXPECT_EQ(directoryOf("/opt/brax/brax").view(), "\\opt\\brax\\");
  EXPECT_EQ(directoryOf("CONV.EXE").view(), "");
}

}  // namespace

namespace {

TEST(TextHelpers, FileExistsOpensForReadingAndLeavesNoCode) {
  testsupport::ScratchFolder dir("exists");
  const std::string path = dir / "present.txt";
  testsupport::writeWholeFile(path, "");
  BoundedText name(path);
  EXPECT_FALSE(fileExists(""));
  EXPECT_TRUE(fileExists(name));
  EXPECT_FALSE(fileExists(name + "-gone"));
  EXPECT_EQ(ioStatus(), 0);

  TextFile holder;  // a file another handle holds open counts as absent
  bind(holder, name);
  openRead(holder);
  // Without an open holder the next check would prove nothing, so the test stops here.
  ASSERT_EQ(ioStatus(), 0);
  EXPECT_FALSE(fileExists(name));
  EXPECT_EQ(ioStatus(), 0);
  close(holder);
  EXPECT_TRUE(fileExists(name));
}

}  // namespace
