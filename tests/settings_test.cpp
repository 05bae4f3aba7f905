#include "config/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brax;

namespace {

struct SettingCase {
  const char* label;
  std::vector<std::string> lines;
  const char* input1;
  const char* zone1;
  const char* comments1;
  const char* logName;
};

TEST(Settings, KeyLinesAfterNormalisation) {
  const SettingCase cases[] = {
      {"lower-case key and value",
       {"nodelist3d_1 c:\\fido\\pnt24.999"},
       "C:\\FIDO\\PNT24.999",
       "",
       "",
       "NUL"},
      {"outer spaces trimmed", {"NODELIST3D_1   C:\\X.999  "}, "C:\\X.999", "", "", "NUL"},
      {"no blank after the key: nothing set", {"LOGFILE=C:\\KONV.LOG"}, "", "", "", "NUL"},
      {"a longer key is no key", {"NODELIST3D_12 X"}, "", "", "", "NUL"},
      {"a key run into its value", {"NODELIST3D_1out.txt"}, "", "", "", "NUL"},
      {"TAB after the key separates", {"NODELIST3D_1\tC:\\X.999"}, "C:\\X.999", "", "", "NUL"},
      {"TABs and spaces around the value go", {"ZONE_1 \t 2 \t", "LOGFILE\t\tA.LOG\t "}, "", "2", "", "A.LOG"},
      {"TAB inside the value stays", {"ZONE_1 2\t3"}, "", "2\t3", "", "NUL"},
      {"leading space matches nothing", {" NODELIST3D_1 X"}, "", "", "", "NUL"},
      {"leading TAB matches nothing", {"\tNODELIST3D_1 X"}, "", "", "", "NUL"},
      {"key alone is ignored", {"ZONE_1 DETECT", "ZONE_1"}, "", "DETECT", "", "NUL"},
      {"key and a space sets empty", {"ZONE_1 DETECT", "ZONE_1 "}, "", "", "", "NUL"},
      {"key and a TAB sets empty", {"ZONE_1 DETECT", "ZONE_1\t"}, "", "", "", "NUL"},
      {"comments upper-cased", {"COMMENTS_1 yes"}, "", "", "YES", "NUL"},
      {"later line replaces", {"ZONE_1 1", "zone_1 2"}, "", "2", "", "NUL"},
      {"log of spaces only is empty", {"LOGFILE    "}, "", "", "", ""},
      {"log of TABs only is empty", {"LOGFILE\t\t"}, "", "", "", ""},
      {"value after the key's blank", {"ZONE_1 2 3"}, "", "2 3", "", "NUL"},
      {"other slots and keys untouched", {"ZONE_2 5", "NODELIST3D_X Y", "; comment", ""}, "", "", "", "NUL"},
      {"binary bytes kept", {std::string("ZONE_1 \x01\xFF\x1A", 10)}, "", "\x01\xFF\x1A", "", "NUL"},
  };
  for (const SettingCase& c : cases) {
    RunSettings settings;
    for (const std::string& line : c.lines) applySettingLine(settings, BoundedText(line));
    normaliseSettings(settings);
    ListSlot& slot = slotOf(settings, 1);
    EXPECT_EQ(slot.inputName.view(), c.input1) << c.label;
    EXPECT_EQ(slot.zone.view(), c.zone1) << c.label;
    EXPECT_EQ(slot.comments.view(), c.comments1) << c.label;
    EXPECT_EQ(settings.logName.view(), c.logName) << c.label;
  }
}

// A line cut at 255 bytes must not set its key: the cut name could be that
// of another file. The key counts as absent; a later whole line sets it.
TEST(Settings, ACutLineLeavesItsKeyAbsent) {
  struct Line {
    const char* text;
    bool cut;
  };
  struct Case {
    const char* label;
    std::vector<Line> lines;
    const char* output1;
    const char* logName;
  };
  const Case cases[] = {
      {"cut output name", {{"NODELIST4D_1 KEEP.TXT", true}}, "", "NUL"},
      {"cut after a whole line", {{"NODELIST4D_1 A.LST", false}, {"nodelist4d_1 KEEP.TXT", true}}, "", "NUL"},
      {"whole line after a cut one",
       {{"NODELIST4D_1 KEEP.TXT", true}, {"NODELIST4D_1 B.LST", false}},
       "B.LST",
       "NUL"},
      {"cut log name", {{"LOGFILE A.LOG", false}, {"LOGFILE KEEP.TXT", true}}, "", "NUL"},
      {"a cut line of another key", {{"NODELIST4D_1 A.LST", false}, {"ZONE_1 2", true}}, "A.LST", "NUL"},
      {"a cut line matching no key",
       {{"NODELIST4D_1 A.LST", false}, {"; NODELIST4D_1 X", true}},
       "A.LST",
       "NUL"},
  };
  for (const Case& c : cases) {
    RunSettings settings;
    for (const Line& line : c.lines) applySettingLine(settings, BoundedText(line.text), line.cut);
    normaliseSettings(settings);
    EXPECT_EQ(slotOf(settings, 1).outputName.view(), c.output1) << c.label;
    EXPECT_EQ(settings.logName.view(), c.logName) << c.label;
  }
}

TEST(Settings, EverySlotHasItsFourKeys) {
  RunSettings settings;
  for (int n = 1; n <= kSlotCount; ++n) {
    std::string digit = std::to_string(n);
    applySettingLine(settings, BoundedText("NODELIST3D_" + digit + " in" + digit));
    applySettingLine(settings, BoundedText("NODELIST4D_" + digit + " out" + digit));
    applySettingLine(settings, BoundedText("ZONE_" + digit + " " + digit));
    applySettingLine(settings, BoundedText("COMMENTS_" + digit + " yes"));
  }
  normaliseSettings(settings);
  for (int n = 1; n <= kSlotCount; ++n) {
    std::string digit = std::to_string(n);
    ListSlot& slot = slotOf(settings, n);
    EXPECT_EQ(slot.inputName.view(), "IN" + digit);
    EXPECT_EQ(slot.outputName.view(), "OUT" + digit);
    EXPECT_EQ(slot.zone.view(), digit);
    EXPECT_EQ(slot.comments.view(), "YES");
    EXPECT_EQ(slot.inputSize, 0);
  }
}

}  // namespace
