/*
 * Turns setting lines held in memory into the values of a run and checks them; no settings file is
 * read. A test gives its lines in order to applySettingLine, which fills a RunSettings, then calls
 * normaliseSettings once and reads the result through slotOf or the log member. The later tests
 * pass what applySettingLine returned on to noteLineNotUnderstood, which gathers the lines worth
 * reporting, and ask valueFits about values without storing them. Each test builds its own
 * RunSettings, so the tests can run in any order.
 */
#include "config/settings.h"
#include "config/setting_keys.h"
#include "convert/text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brax;

namespace {

// The expected values are those of slot 1 and of the log, so a line for another slot must leave
// all four at their defaults. Those defaults are empty text for the slot and NUL for the log.
struct SettingCase {
  const char* label;
  std::vector<std::string> lines;
  const char* input1;
  const char* zone1;
  const char* comments1;
  const char* logName;
};

// A key counts when it starts the line and a space or TAB follows it; blanks around the value go,
// those inside it stay.
TEST(Settings, KeyLinesAfterNormalisation) {
  // A key with nothing after it changes nothing, while a key with one blank stores an empty value:
  // after ZONE_1 DETECT, the line "ZONE_1" keeps DETECT and "ZONE_1 " clears it. The binary row
  // gives its length, 10, as seven bytes of key and blank plus three of value.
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
    // The order of the lines matters, since a later line for the same key replaces the earlier
    // value.
    for (const std::string& line : c.lines) applySettingLine(settings, BoundedText(line));
    // The expected texts are those that hold after this step, so it has to come before any value
    // is read.
    normaliseSettings(settings);
    ListSlot& slot = slotOf(settings, 1);
    EXPECT_EQ(slot.input.shown.view(), c.input1) << c.label;
    EXPECT_EQ(slot.zone.view(), c.zone1) << c.label;
    EXPECT_EQ(slot.comments.view(), c.comments1) << c.label;
    EXPECT_EQ(settings.log.shown.view(), c.logName) << c.label;
  }
}

// A line cut at 255 bytes must not set its key: the cut name could be that
// of another file. The key counts as absent; a later whole line sets it.
TEST(Settings, ACutLineLeavesItsKeyAbsent) {
  // The flag says that the text is only the beginning of a longer line; the text itself looks like
  // a whole setting.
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
  // A cut line also takes away what an earlier whole line had set: A.LST followed by a cut
  // nodelist4d_1 line gives an empty output. For the log, absent means NUL again, unlike a LOGFILE
  // line with a blank value, which gives an empty name. A cut line touches its own key alone, so a
  // cut ZONE_1 leaves the output at A.LST.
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
    EXPECT_EQ(slotOf(settings, 1).output.shown.view(), c.output1) << c.label;
    EXPECT_EQ(settings.log.shown.view(), c.logName) << c.label;
  }
}

TEST(Settings, EverySlotHasItsFourKeys) {
  RunSettings settings;
  // Slots are numbered from 1 up to and including kSlotCount. The names and the zone carry the
  // slot's digit, so a value stored in the wrong slot shows as a mismatch.
  for (int n = 1; n <= kSlotCount; ++n) {
    std::string digit = std::to_string(n);
    applySettingLine(settings, BoundedText("NODELIST3D_" + digit + " in" + digit));
    applySettingLine(settings, BoundedText("NODELIST4D_" + digit + " out" + digit));
    applySettingLine(settings, BoundedText("ZONE_" + digit + " " + digit));
    applySettingLine(settings, BoundedText("COMMENTS_" + digit + " yes"));
  }
  normaliseSettings(settings);
  // Checked in a second loop, after all slots are filled, so that a line for a later slot that
  // overwrote an earlier one is caught too.
  for (int n = 1; n <= kSlotCount; ++n) {
    std::string digit = std::to_string(n);
    ListSlot& slot = slotOf(settings, n);
    EXPECT_EQ(slot.input.shown.view(), "IN" + digit);
    EXPECT_EQ(slot.output.shown.view(), "OUT" + digit);
    EXPECT_EQ(slot.zone.view(), digit);
    EXPECT_EQ(slot.comments.view(), "YES");
    // None of the four keys gives a size, so it is still zero after normalising.
    EXPECT_EQ(slot.inputSize, 0);
  }
}

// The console and the log show a name upper-cased; it opens as the platform
// spells it (case aside, the name written, without outer spaces). Names
// alike but for letter case are one name: they all open the first spelling.
TEST(Settings, NamesAreShownUpperCasedAndOpenOneFileEach) {
  RunSettings settings;
  for (const char* line : {"NODELIST3D_1  in.Lst ", "NODELIST4D_1 Pnt.txt", "NODELIST3D_2 PNT.txt",
                           "NODELIST4D_2 Other.txt", "LOGFILE pnt.TXT"}) {
    applySettingLine(settings, BoundedText(line));
  }
  normaliseSettings(settings);
  // Letter case is left out of the comparison because the opened spelling may differ by platform.
  // The length is compared with the written name, so outer spaces left on would fail.
  auto sameButCase = [](const BoundedText& opened, std::string_view written) {
    return upperAscii(opened) == upperAscii(BoundedText(written)) && opened.length() == static_cast<int>(written.size());
  };
  const ListSlot& first = slotOf(settings, 1);
  const ListSlot& second = slotOf(settings, 2);
  EXPECT_EQ(first.input.shown.view(), "IN.LST");
  EXPECT_TRUE(sameButCase(first.input.opened, "in.Lst")) << first.input.opened.view();
  EXPECT_EQ(first.output.shown.view(), "PNT.TXT");
  EXPECT_TRUE(sameButCase(first.output.opened, "Pnt.txt")) << first.output.opened.view();
  EXPECT_EQ(second.input.shown.view(), "PNT.TXT");
  // Compared exactly, case included: slot 2 wrote PNT.txt, yet must open the very spelling chosen
  // for slot 1's output, written Pnt.txt.
  EXPECT_EQ(second.input.opened, first.output.opened);
  EXPECT_EQ(settings.log.shown.view(), "PNT.TXT");
  EXPECT_EQ(settings.log.opened, first.output.opened);
  EXPECT_TRUE(sameButCase(second.output.opened, "Other.txt")) << second.output.opened.view();
  EXPECT_TRUE(slotOf(settings, 3).input.opened.empty());
  // A name the settings do not give (a day-numbered list found) opens as shown.
  EXPECT_EQ(openedNameOf(settings, BoundedText("IN.123")).view(), "IN.123");
  // The shown name leads back to the opened one: IN.LST finds the input of slot 1.
  EXPECT_EQ(openedNameOf(settings, BoundedText("IN.LST")), first.input.opened);
}

}  // namespace

namespace {

// A line that looks like a setting (a key's name begins its first word,
// in any letter case, after any blanks) and sets nothing is kept for the
// log; lines that set their key, and lines of other text, are not.
TEST(Settings, LinesThatLookLikeSettingsAndSetNothingAreKept) {
  struct Case {
    std::string line;
    bool cut;
    bool sets;
    bool kept;
  };
  // What decides is whether the first word begins with a key's name without its slot digit.
  // LogFiles begins with LOGFILE and is kept, while ZONES lacks the underscore of ZONE_ and is
  // dropped.
  const Case cases[] = {
      {"NODELIST3D_1 x", false, true, false},
      {"zone_1\t2", false, true, false},
      {"LOGFILE ", false, true, false},
      {"NODELIST3D_1=x", false, false, true},
      {"  ZONE_1 2", false, false, true},
      {"\tLOGFILE x", false, false, true},
      {"NODELIST3D_10 x", false, false, true},
      {"COMMENTS_0 YES", false, false, true},
      {"LOGFILE:brax.log", false, false, true},
      {"LogFiles x", false, false, true},
      {"ZONE_1", false, false, true},
      {"NODELIST4D_2 far.txt", true, false, true},  // cut: its value is not used
      {"; NODELIST3D_1 x", false, false, false},
      {"", false, false, false},
      {"ZONES 2", false, false, false},
      {"NODELIST x", false, false, false},
      {"UNKNOWN_1 x", false, false, false},
      {"x NODELIST3D_1 y", false, false, false},
  };
  // Shared by all rows, unlike the settings, so that the kept lines gather in one list in the
  // order they were given.
  SettingsProblems problems;
  std::int32_t number = 0;
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    RunSettings settings;
    bool set = applySettingLine(settings, BoundedText(c.line), c.cut);
    EXPECT_EQ(set, c.sets) << c.line;
    // The number goes up for lines that are not kept as well, so the first one kept is
    // "4:NODELIST3D_1=x".
    noteLineNotUnderstood(problems, ++number, BoundedText(c.line), set);
    if (c.kept) expected.push_back(std::to_string(number) + ":" + c.line);
  }
  std::vector<std::string> kept;
  for (int i = 0; i < problems.count; ++i) {
    kept.push_back(std::to_string(problems.lines[i].number) + ":" + std::string(problems.lines[i].text.view()));
  }
  // Comparing the whole lists checks number, text and order together, and that no further line was
  // kept.
  EXPECT_EQ(kept, expected);
}

// The zone settings that are zones: empty, 0 and DETECT leave it to the
// list, else a whole number from 1 to 32767. The other keys take any value.
TEST(Settings, OnlyAZoneSettingCanBeWrong) {
  for (const char* zone : {"", "0", "DETECT", "1", "2", "32767"}) {
    EXPECT_TRUE(valueFits(SettingField::zone, zone)) << zone;
  }
  // The value must be a zone as a whole: 32768 is one past the range, and 0X2 is not taken for the
  // 0 it starts with. Storing does not check this, as applySettingLine accepts "2 3" in the first
  // test.
  for (const char* zone : {"DETCET", "2X", "32768", "-2", "2 3", "2\t3", "0X2"}) {
    EXPECT_FALSE(valueFits(SettingField::zone, zone)) << zone;
  }
  for (SettingField field : {SettingField::input, SettingField::output, SettingField::comments, SettingField::log}) {
    EXPECT_TRUE(valueFits(field, "2X"));
    EXPECT_TRUE(valueFits(field, ""));
  }
  // A slot key's name ends in its underscore and the digit comes after it; the log has no slot, so
  // its name is the whole key.
  EXPECT_EQ(keyOf(SettingField::output).name, "NODELIST4D_");
  EXPECT_EQ(keyOf(SettingField::log).name, "LOGFILE");
}

}  // namespace
