/*
 * Checks two things by result alone: that BoundedText cuts at 255 bytes, counts positions from 1
 * and compares by content and length, and that the short copy routines write exactly the bytes
 * asked for. The copy test runs one table of routines through the same loops over offset and
 * count, and compares the whole target buffer each time.
 */
#include "base/bounded_text.h"

#include "base/short_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brax;

TEST(BoundedText, AssignmentAndConcatenationCutAt255Bytes) {
  std::string long_text(300, 'x');
  BoundedText text(long_text);
  EXPECT_EQ(text.length(), 255);
  // 200 + 100 bytes are cut to 255, so 55 of the b's stay; byte 200 is the last a and byte 201 the
  // first b.
  BoundedText joined = BoundedText(std::string(200, 'a')) + std::string(100, 'b');
  EXPECT_EQ(joined.length(), 255);
  EXPECT_EQ(joined.at(200), 'a');
  EXPECT_EQ(joined.at(201), 'b');
}

TEST(BoundedText, PartFindAndEquality) {
  BoundedText text("Host,24406");
  EXPECT_EQ(text.part(1, 4), BoundedText("Host"));
  // A start below 1 counts as 1 and does not shorten the count: four bytes still come back.
  EXPECT_EQ(text.part(-3, 4), BoundedText("Host"));
  EXPECT_EQ(text.part(6, 100), BoundedText("24406"));
  EXPECT_TRUE(text.part(11, 1).empty());
  EXPECT_EQ(text.find(','), 5);
  EXPECT_EQ(text.find(':'), 0);
  EXPECT_FALSE(BoundedText("ab") == BoundedText("abc"));
  // The explicit length carries the NUL in; a plain C string would end after the a.
  BoundedText with_nul(std::string_view("a\0b", 3));
  EXPECT_EQ(with_nul.length(), 3);
  EXPECT_EQ(with_nul.find('b'), 3);
}

// Every length a line can have, at every alignment a word copy meets, by
// each way of copying (a 32-bit processor with SSE2 and one without take
// different ones): the bytes arrive in order, and not one byte beyond them
// is touched.
TEST(ShortCopy, EveryLengthExactWithNothingBeyond) {
  using Copy = void (*)(unsigned char*, const unsigned char*, std::size_t);
  struct Way {
    const char* name;
    Copy copy;
    std::size_t fewest;
  };
  std::vector<Way> ways = {
      {"copyShort", [](unsigned char* to, const unsigned char* from, std::size_t count) { copyShort(to, from, count); }, 0},
      {"words", shortcopy::copyWords, 4},
  };
#if defined(__i386__)
  ways.push_back({"sse2", shortcopy::copySse2, 16});
#endif
  std::vector<unsigned char> source(300);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i * 7 + 1);
  for (const Way& way : ways) {
    for (std::size_t offset = 0; offset < 4; ++offset) {
      for (std::size_t count = way.fewest; count <= 256; ++count) {
        std::vector<unsigned char> target(count + 8, 0xEE);
        // The two offsets run against each other: target offset 0 reads from source byte 3, offset
        // 3 from byte 0.
        way.copy(target.data() + offset, source.data() + (3 - offset), count);
        for (std::size_t i = 0; i < target.size(); ++i) {
          bool copied = i >= offset && i < offset + count;
          unsigned char expected = copied ? source[3 - offset + i - offset] : 0xEE;
          ASSERT_EQ(target[i], expected) << way.name << ", count " << count << ", offset " << offset << ", byte " << i;
        }
      }
    }
  }
}
