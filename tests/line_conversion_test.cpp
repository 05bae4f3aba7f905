#include "convert/line_conversion.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace brax;

namespace {

struct Step {
  std::string input;
  const char* expected;  // nullptr: the comment filter drops the line
};

struct ListCase {
  const char* label;
  const char* zone;
  const char* comments;
  std::vector<Step> steps;
};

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
const std::string kPoint = ",1,Point_Eins,Bonn,Point_Eins,-Unpublished-,300,";
const std::string kPvt = "Pvt,2,Point_Zwei,Bonn,Point_Zwei,-Unpublished-,300,";

TEST(LineConversion, Lists) {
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
      {"undetected zone settings pass into Boss", "", "YES", {{kHost, "Boss,:250/300"}}},
      {"zone 0", "0", "YES", {{kHost, "Boss,0:250/300"}}},
      {"zone DETECT without Zone record", "DETECT", "YES", {{kHost, "Boss,DETECT:250/300"}}},
      {"Zone,2 without a comma gives an empty zone",
       "DETECT",
       "YES",
       {{"Zone,2", ";S Zone,2"}, {kHost, "Boss,:250/300"}}},
      {"keywords in any case",
       "2",
       "YES",
       {{"host,1,1:2/3,", "Boss,2:2/3"},
        {"HoSt,1,1:2/3,", "Boss,2:2/3"},
        {"REGION,24,x,", ";S REGION,24,x,"},
        {"pvt,1,x,", "pvt,1,x,"}}},
      {"Host address without colon, with point suffix",
       "2",
       "YES",
       {{"Host,999,250/300,Bonn,", "Boss,2:250/300"}, {"Host,999,2:250/300.0,", "Boss,2:250/300"}}},
      {"Host without a closing comma after field 3", "2", "YES", {{"Host,999,2:250/300", "Boss,2:"}}},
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

TEST(LineConversion, CommentedRecordIsCutAt255Bytes) {
  std::string region = "Region," + std::string(248, 'r');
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

TEST(LineConversionDeathTest, BytesReadPastTheSigned32BitRangeIsFatal) {
  ConversionState state;
  startList(state, "2");
  state.bytesRead = INT_MAX - 4;
  EXPECT_EXIT(convertLine(state, "abc", "YES"), testing::ExitedWithCode(215), "");
}

}  // namespace

namespace {

// Random bytes, many of them the ones the rules look at, must never upset
// the rules: every line gives one output line of at most 255 bytes, and a
// line that is no Zone, Region or Host record passes unchanged.
TEST(LineConversion, RandomBinaryLines) {
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  const char interesting[] = {',', ':', '.', ';', 'H', 'o', 's', 't', 'Z', 'n', 'e', '\0', '\x1A', '\xFF'};
  ConversionState state;
  startList(state, "DETECT");
  for (int i = 0; i < 20000; ++i) {
    std::string bytes;
    const int length = static_cast<int>(next() % 256);
    for (int j = 0; j < length; ++j) {
      bytes += next() % 2 == 0 ? interesting[next() % sizeof interesting] : static_cast<char>(next() & 0xFF);
    }
    if (i % 7 == 0) bytes.replace(0, 0, i % 14 == 0 ? "Host," : "zone,");
    BoundedText line(bytes);
    convertLine(state, line, "YES");
    ASSERT_LE(state.outputLine.length(), 255);
    std::string_view text = line.view();
    std::size_t comma = text.find(',');
    std::string keyword = comma == std::string_view::npos ? "" : std::string(text.substr(0, comma));
    for (char& c : keyword) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
    if (keyword != "ZONE" && keyword != "REGION" && keyword != "HOST") {
      ASSERT_EQ(state.outputLine.view(), text);
    }
  }
}

}  // namespace
