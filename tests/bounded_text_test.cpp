/*
 * Checks how BoundedText cuts at its limit of 255 bytes and how its positions work, which count
 * from 1 with 0 for not found.
 */
#include "base/bounded_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace brax;

TEST(BoundedText, AssignmentAndConcatenationCutAt255Bytes) {
  std::string long_text(300, 'x');
  BoundedText text(long_text);
  EXPECT_EQ(text.length(), 255);
  BoundedText joined = BoundedText(std::string(200, 'a')) + std::string(100, 'b');
  EXPECT_EQ(joined.length(), 255);
  // The a's fill positions 1 to 200, so only 55 of the 100 b's fit.
  EXPECT_EQ(joined.at(200), 'a');
  EXPECT_EQ(joined.at(201), 'b');
}

TEST(BoundedText, PartFindAndEquality) {
  BoundedText text("Host,24406");
  EXPECT_EQ(text.part(1, 4), BoundedText("Host"));
  // A start below 1 counts as 1 and keeps the full length.
  EXPECT_EQ(text.part(-3, 4), BoundedText("Host"));
  EXPECT_EQ(text.part(6, 100), BoundedText("24406"));
  EXPECT_TRUE(text.part(11, 1).empty());
  EXPECT_EQ(text.find(','), 5);
  EXPECT_EQ(text.find(':'), 0);
  EXPECT_FALSE(BoundedText("ab") == BoundedText("abc"));
  BoundedText with_nul(std::string_view("a\0b", 3));
  EXPECT_EQ(with_nul.length(), 3);
  EXPECT_EQ(with_nul.find('b'), 3);
}
