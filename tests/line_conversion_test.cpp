/*
 * Feeds lists to convertLine one line at a time and checks the converted text, the decision to
 * keep or drop a line, and the running byte count. A ConversionState carries the zone, the
 * missing-zone flag and the count from line to line, so the lines of a case form a sequence and
 * startList must come before the first of them. convertLine leaves its text in state.outputLine,
 * which is compared before the next call replaces it. Tables cover the record and zone rules; the
 * later tests try the 255-byte limit, the 64-bit count and random bytes.
 */
#include "convert/line_conversion.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace brax;

namespace {

struct Step {
  std::string input;
  // A pointer rather than a string, so that a dropped line stays distinct from an expected empty
  // one. Where it comes from c_str(), the string must outlive the table, as the namespace-level
  // constants do.
  const char* expected;  // nullptr: the comment filter drops the line
};

struct ListCase {
  const char* label;
  // The zone setting handed to startList: DETECT, 0 or an empty text leaves the zone to the list's
  // records, anything else is used as it stands.
  const char* zone;
  // Comment lines and Zone records are kept for exactly YES; even a trailing blank, "YES ", drops
  // them.
  const char* comments;
  // One state serves the steps in order, so a Zone record here decides the Boss records after it.
  std::vector<Step> steps;
};

// Runs one case on a fresh state. For a dropped line the return value alone is checked, since
// outputLine then has no agreed content.
void runList(const ListCase& c) {
  ConversionState state;
  startList(state, c.zone);
  for (const Step& step : c.steps) {
    bool written = convertLine(state, BoundedText(step.input), c.comments);
    if (step.expected == nullptr) {
      EXPECT_FALSE(written) << c.label << ": " << step.input;
    } else {
      EXPECT_TRUE(written) << c.label << ": " << step.input;
      EXPECT_EQ(state.outputLine.view(), step.expected) << c.label << ": " << step.input;
    }
  }
}

const std::string kZone = "Zone,2,Europe,Bonn,Koordinator,-Unpublished-,300,";
const std::string kHost = "Host,999,2:250/300,Bonn,Boss_Name,-Unpublished-,300,";
// The keyword before the first comma is empty here, which is why the record passes unchanged under
// either comments setting.
const std::string kPoint = ",1,Point_Eins,Bonn,Point_Eins,-Unpublished-,300,";
const std::string kPvt = "Pvt,2,Point_Zwei,Bonn,Point_Zwei,-Unpublished-,300,";

TEST(LineConversion, Lists) {
  // The list's zone replaces the one in an address: after "Zone,2,x,", the record "Host,1,9:1/2,"
  // gives "Boss,2:1/2". The first Zone record that names a usable zone fixes it, so "Zone,3,y,"
  // changes nothing afterwards, while "Zone,0," and "Zone,2" without its comma leave the choice to
  // the next one. A keyword counts only with a comma behind it, so a bare "ZONE" is plain text and
  // survives the setting NO.
  const ListCase cases[] = {
      {"detected zone, comments kept",
       "DETECT",
       "YES",
       {{";A Pointliste", ";A Pointliste"},
        {kZone, ";S Zone,2,Europe,Bonn,Koordinator,-Unpublished-,300,"},
        {kHost, "Boss,2:250/300"},
        {kPoint, kPoint.c_str()},
        {kPvt, kPvt.c_str()}}},
      {"detected zone, comments dropped",
       "DETECT",
       "NO",
       {{";A Pointliste", nullptr}, {kZone, nullptr}, {kHost, "Boss,2:250/300"}, {kPoint, kPoint.c_str()}}},
      {"comments setting must be exactly YES", "2", "YES ", {{";A x", nullptr}}},
      {"configured zone wins over a Zone record",
       "1",
       "YES",
       {{kZone, ";S Zone,2,Europe,Bonn,Koordinator,-Unpublished-,300,"}, {kHost, "Boss,1:250/300"}}},
      {"second Zone record stays a comment, zone kept",
       "DETECT",
       "YES",
       {{"Zone,2,x,", ";S Zone,2,x,"}, {"Zone,3,y,", ";S Zone,3,y,"}, {"Host,1,9:1/2,", "Boss,2:1/2"}}},
      {"Zone record naming 0 leaves the zone open",
       "",
       "YES",
       {{"Zone,0,", ";S Zone,0,"}, {"Zone,5,", ";S Zone,5,"}, {"Host,1,1/2,", "Boss,5:1/2"}}},
      {"Zone,2 without a comma gives an empty zone",
       "DETECT",
       "YES",
       {{"Zone,2", ";S Zone,2"}, {"Zone,3,", ";S Zone,3,"}, {"Host,1,1/2,", "Boss,3:1/2"}}},
      {"keywords in any case",
       "2",
       "YES",
       {{"host,1,1:2/3,", "Boss,2:2/3"},
        {"HoSt,1,1:2/3,", "Boss,2:2/3"},
        {"REGION,24,x,", ";S REGION,24,x,"},
        {"pvt,1,x,", "pvt,1,x,"}}},
      {"lines without a keyword pass", "2", "NO", {{"ZONE", "ZONE"}, {"plain text", "plain text"}, {"", ""}}},
      {"other records pass unchanged",
       "2",
       "NO",
       {{"Hub,100,x,", "Hub,100,x,"},
        {"Hold,3,x,", "Hold,3,x,"},
        {"Down,4,x,", "Down,4,x,"},
        {"Boss,2:250/300", "Boss,2:250/300"}}},
  };
  for (const ListCase& c : cases) runList(c);
}

// Which node a Host record names as its boss: field 3 when it is an
// address, else the first UBOSS: flag after it that is one; a record that
// names no node passes unchanged, so no Boss record ever lacks a node.
TEST(LineConversion, HostRecordsNameTheirBoss) {
  // Field 3 needs the comma that ends it, but a flag may be the last part of the record. Net and
  // node must both be plain ASCII digits: "250/300x", "1/2/3" and the byte B2 before "/3" are
  // refused, and a point suffix such as ".7" is left off. In the row of several flags the first
  // seven fail this test, so 237/14 is taken and 237/15 is not reached. The final case shows that
  // a Zone record dropped by the setting NO still sets the zone.
  const ListCase cases[] = {
      {"address in field 3",
       "2",
       "NO",
       {{"Host,999,250/300,Bonn,", "Boss,2:250/300"},
        {"Host,999,2:250/300,Bonn,", "Boss,2:250/300"},
        {"Host,999,2:250/300.0,Bonn,", "Boss,2:250/300"},
        {"Host,999,250/300.7,", "Boss,2:250/300"},
        // The record's last part needs no closing comma.
        {"Host,999,2:250/300,Bonn,Boss_Name,-Unpublished-,300", "Boss,2:250/300"},
        // Field 3 wins over a flag.
        {"Host,999,2:250/300,Bonn,UBOSS:237/10,", "Boss,2:250/300"}}},
      {"no closing comma after field 3: no field 3, no flag",
       "2",
       "NO",
       {{"Host,999,2:250/306", "Host,999,2:250/306"}, {"Host,999", "Host,999"}}},
      {"a name in field 3 takes the boss from a UBOSS flag",
       "2",
       "NO",
       {{"Host,17010,NightCall,[..],[..],45-63121074,9600,V34,UBOSS:237/10", "Boss,2:237/10"},
        {"Host,17010,NightCall,[..],[..],45-63121074,9600,V34,UBOSS:237/10,", "Boss,2:237/10"},
        {"Host,17010,NightCall,UBOSS:237/10,V34,", "Boss,2:237/10"},
        {"host,1,Name,x,uboss:2:237/11.0,XA,", "Boss,2:237/11"},
        {"Host,1,Name,x,UBoss:237/12", "Boss,2:237/12"}}},
      {"an empty field 3 takes the boss from a UBOSS flag",
       "2",
       "NO",
       {{"Host,17013,,Bonn,UBOSS:237/13,", "Boss,2:237/13"}, {"Host,17013,,", "Host,17013,,"}}},
      {"the first UBOSS flag that names a node",
       "2",
       "NO",
       {{"Host,1,Name,UBOSS:Name,UBOSS:,UBOSS:/,UBOSS:1/,UBOSS:/2,UBOSS:a1/2,UBOSS: 1/2,UBOSS:237/14,UBOSS:237/15,",
         "Boss,2:237/14"}}},
      {"names no node: passes unchanged, kept without comments",
       "2",
       "NO",
       {{"Host,102,SoCalNet,Los_Angeles_CA,Some_One,1-818-555-1212,9600,CM,XA,",
         "Host,102,SoCalNet,Los_Angeles_CA,Some_One,1-818-555-1212,9600,CM,XA,"},
        {"Host,17010,NightCall,x,UBOSS:NightCall,", "Host,17010,NightCall,x,UBOSS:NightCall,"},
        {"Host,1,2:250/300x,", "Host,1,2:250/300x,"},
        {"Host,1,1/2/3,", "Host,1,1/2/3,"},
        {"Host,1,\xB2/3,", "Host,1,\xB2/3,"},
        // A flag must begin its part.
        {"Host,1,Name,x UBOSS:1/2,BOSS:1/2,", "Host,1,Name,x UBOSS:1/2,BOSS:1/2,"},
        {"Host,1,Name,", "Host,1,Name,"}}},
      {"the zone rules stay as they are",
       "DETECT",
       "NO",
       {{"Zone,2,", nullptr}, {"Host,1,Name,UBOSS:237/10,", "Boss,2:237/10"}}},
  };
  for (const ListCase& c : cases) runList(c);
}

// While the list's zone is open (the setting empty, 0 or DETECT, no Zone
// record yet), a boss address that names a zone gives its own Boss record
// that zone and leaves the list's zone open; one that names none marks the
// list as missing a zone, its record passing unchanged.
TEST(LineConversion, AnOpenZoneTakesTheBossOwnZoneOrIsMissing) {
  // Unlike Step, this has no way to expect a dropped line, because the loop below converts with
  // comments set to YES.
  struct Line {
    const char* input;
    const char* output;
    bool missing;  // zoneMissing after this line
  };
  struct Case {
    const char* label;
    const char* zone;
    std::vector<Line> lines;
  };
  // The limit applies to the value, not to the number of digits: 0000002 is accepted and copied
  // with its zeros, while 00032768 is one past the largest zone. Once set, zoneMissing stays set
  // for the rest of the list, as the harmless line ",1,x," after a failed boss shows.
  const Case cases[] = {
      {"the address's zone, setting empty", "", {{"Host,999,2:250/300,Bonn,", "Boss,2:250/300", false}}},
      {"the address's zone, setting 0", "0", {{"Host,999,2:250/300.0,", "Boss,2:250/300", false}}},
      {"each boss its own zone, then a Zone record fixes it",
       "DETECT",
       {{"Host,1,2:250/300,", "Boss,2:250/300", false},
        {"Host,2,1:105/42,", "Boss,1:105/42", false},
        {"Zone,3,", ";S Zone,3,", false},
        {"Host,3,1:105/42,", "Boss,3:105/42", false},
        {"Host,4,105/43,", "Boss,3:105/43", false}}},
      {"a UBOSS flag's zone", "DETECT", {{"Host,1,Name,x,UBOSS:2:237/10,", "Boss,2:237/10", false}}},
      {"the largest zone", "DETECT", {{"Host,1,32767:1/2,", "Boss,32767:1/2", false}}},
      {"no zone in the address", "DETECT", {{"Host,999,250/300,Bonn,", "Host,999,250/300,Bonn,", true}}},
      {"a UBOSS flag without a zone", "", {{"Host,1,Name,UBOSS:237/10,", "Host,1,Name,UBOSS:237/10,", true}}},
      {"zone 0 in the address is none", "0", {{"Host,1,0:1/2,", "Host,1,0:1/2,", true}}},
      {"a zone past 32767 is none", "DETECT", {{"Host,1,32768:1/2,", "Host,1,32768:1/2,", true}}},
      {"leading zeros count for nothing, the zone is kept as written",
       "DETECT",
       {{"Host,1,0000002:1/2,", "Boss,0000002:1/2", false}, {"Host,1,00032768:1/3,", "Host,1,00032768:1/3,", true}}},
      {"letters are no zone", "DETECT", {{"Host,1,z2:1/2,", "Host,1,z2:1/2,", true}}},
      {"a blank is no zone", "DETECT", {{"Host,1, 2:1/2,", "Host,1, 2:1/2,", true}}},
      {"fine until a boss without a zone",
       "DETECT",
       {{"Host,1,2:1/2,", "Boss,2:1/2", false}, {"Host,1,1/3,", "Host,1,1/3,", true}, {",1,x,", ",1,x,", true}}},
      {"a Zone record before it", "DETECT", {{"Zone,2,", ";S Zone,2,", false}, {"Host,1,1/3,", "Boss,2:1/3", false}}},
      {"a Zone record naming DETECT leaves it open", "", {{"Zone,DETECT,", ";S Zone,DETECT,", false}, {"Host,1,1/3,", "Host,1,1/3,", true}}},
      {"a configured zone wins over the address", "1", {{"Host,1,2:1/3,", "Boss,1:1/3", false}}},
  };
  for (const Case& c : cases) {
    ConversionState state;
    startList(state, c.zone);
    for (const Line& line : c.lines) {
      EXPECT_TRUE(convertLine(state, line.input, "YES")) << c.label;
      EXPECT_EQ(state.outputLine.view(), line.output) << c.label << ": " << line.input;
      EXPECT_EQ(state.zoneMissing, line.missing) << c.label << ": " << line.input;
    }
    // The state is used again on purpose: the flag raised by the previous list must not carry over
    // into the next.
    startList(state, c.zone);
    EXPECT_FALSE(state.zoneMissing) << c.label << ": a new list starts without";
  }
}

TEST(LineConversion, ZoneSettingsAndNumbers) {
  for (const char* open : {"", "0", "DETECT"}) EXPECT_TRUE(zoneOpen(open)) << open;
  // The setting is compared exactly. "00" and "detect" therefore count as configured zones and
  // close the question, although "00" has the value zero.
  for (const char* notOpen : {"2", "DETECTX", "detect", "00", " 0"}) EXPECT_FALSE(zoneOpen(notOpen)) << notOpen;
  for (const char* number : {"1", "2", "32767", "007"}) EXPECT_TRUE(isZoneNumber(number)) << number;
  // The value 99999999999 does not fit 32 bits, so it catches a conversion that wraps round into
  // the valid range. Signs and blanks, which library number parsers often accept, are refused too.
  for (const char* other : {"", "0", "000", "32768", "99999999999", "2x", "-2", "+2", "2 ", " 2", "²"}) {
    EXPECT_FALSE(isZoneNumber(other)) << other;
  }
}

TEST(LineConversion, BossRecordIsCutAt255Bytes) {
  // "Boss," and the zone take 5 + 246 = 251 bytes and ":237" fills the record to 255, so "/10" is
  // lost. The zone need not be a number, since a configured text is used as written.
  const std::string zone(246, 'z');  // the cut falls inside the node
  ConversionState state;
  startList(state, BoundedText(zone));
  ASSERT_TRUE(convertLine(state, "Host,1,Name,UBOSS:237/10,", "NO"));
  EXPECT_EQ(state.outputLine.view(), ("Boss," + zone + ":237/10").substr(0, 255));
}

TEST(LineConversion, CommentedRecordIsCutAt255Bytes) {
  std::string region = "Region," + std::string(248, 'r');
  // The input must just fit, so that the loss comes from the prefix alone: ";S " makes 258 bytes,
  // and the last three letters fall away.
  ASSERT_EQ(region.size(), 255u);
  ConversionState state;
  startList(state, "2");
  ASSERT_TRUE(convertLine(state, BoundedText(region), "YES"));
  EXPECT_EQ(state.outputLine.view(), (";S " + region).substr(0, 255));
}

TEST(LineConversion, BytesReadCountsTwoBytesPerLineEnd) {
  ConversionState state;
  startList(state, "2");
  convertLine(state, "abc", "YES");
  convertLine(state, "", "YES");
  EXPECT_EQ(state.bytesRead, 7);
  startList(state, "2");
  EXPECT_EQ(state.bytesRead, 0);
}

// Lists of 2 GiB and more count on past 2^31 and 2^32; only a count past
// the signed 64-bit range ends the run.
TEST(LineConversionDeathTest, BytesReadCountsPastTwoAndFourGiB) {
  ConversionState state;
  startList(state, "2");
  // The count is set directly to just below each limit, as reading gigabytes would take too long.
  // "abc" adds 5, which here gives 2^31, one more than a signed 32-bit count can hold.
  state.bytesRead = INT32_MAX - 4;
  convertLine(state, "abc", "YES");
  EXPECT_EQ(state.bytesRead, std::int64_t{INT32_MAX} + 1);
  state.bytesRead = UINT32_MAX;
  convertLine(state, "abc", "YES");
  EXPECT_EQ(state.bytesRead, std::int64_t{UINT32_MAX} + 5);
  // This sum lands exactly on the largest value and must still be accepted; the next one, starting
  // a single byte higher, must not.
  state.bytesRead = INT64_MAX - 5;
  convertLine(state, "abc", "YES");
  EXPECT_EQ(state.bytesRead, INT64_MAX);
  state.bytesRead = INT64_MAX - 4;
  // The death test runs the call in a child process, so the exit does not end the test program.
  EXPECT_EXIT(convertLine(state, "abc", "YES"), testing::ExitedWithCode(215), "");
}

}  // namespace

namespace {

// Random bytes, many of them the ones the rules look at, must never upset
// the rules: every line gives one output line of at most 255 bytes, and a
// line that is no Zone, Region or Host record passes unchanged.
TEST(LineConversion, RandomBinaryLines) {
  // The fixed seed makes each run produce the same lines, so a failure can be repeated.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short cycles, so they are shifted out; the
    // unsigned product wraps by definition.
    return seed >> 8;
  };
  // A brace list adds no terminator, so sizeof counts exactly the bytes written here, and the zero
  // byte is one of them by intent.
  const char interesting[] = {',', ':', '.', ';', 'H', 'o', 's', 't', 'Z', 'n', 'e', '\0', '\x1A', '\xFF'};
  ConversionState state;
  // One state serves the 20000 lines, so zones picked up from random Zone records affect the Host
  // records after them.
  startList(state, "DETECT");
  for (int i = 0; i < 20000; ++i) {
    std::string bytes;
    const int length = static_cast<int>(next() % 256);
    for (int j = 0; j < length; ++j) {
      bytes += next() % 2 == 0 ? interesting[next() % sizeof interesting] : static_cast<char>(next() & 0xFF);
    }
    // Every seventh line gets a keyword put in front, Host and zone in turn, because chance alone
    // would rarely form one. The text can now reach 260 bytes, so the checks below compare with
    // line.view(), not with bytes.
    if (i % 7 == 0) bytes.replace(0, 0, i % 14 == 0 ? "Host," : "zone,");
    BoundedText line(bytes);
    convertLine(state, line, "YES");
    ASSERT_LE(state.outputLine.length(), 255);
    std::string_view text = line.view();
    std::size_t comma = text.find(',');
    std::string keyword = comma == std::string_view::npos ? "" : std::string(text.substr(0, comma));
    // Folds ASCII letters only, so that bytes above 7F cannot turn into a keyword.
    for (char& c : keyword) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
    // A Host record is left out although it may pass unchanged, because whether it does depends on
    // the address found in it.
    if (keyword != "ZONE" && keyword != "REGION" && keyword != "HOST") {
      ASSERT_EQ(state.outputLine.view(), text);
    }
  }
}

}  // namespace
