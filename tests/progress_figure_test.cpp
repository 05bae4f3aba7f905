// The progress figure must be the x87 unit's on every processor: here it
// is checked against long double itself where that is the x87 format, and
// against figures taken from it where it is not.
#include "run/progress_figure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "support/real_text.h"

namespace {

using brax::progressFigure;

std::string figure(std::int64_t read, std::int64_t size) { return std::string(progressFigure(read, size).view()); }

// Figures on a rounding point (bytesRead * 1000 / inputSize ends in 5
// exactly), which the x87 unit's rounding decides, as it gave them.
TEST(ProgressFigure, PointsRoundAsTheX87UnitRoundsThem) {
  struct Case {
    std::int64_t read;
    std::int64_t size;
    const char* figure;
  };
  const Case cases[] = {
      {0, 0, "100.0"},  {0, 10, "0.0"},     {7, 2000, "0.4"},   {79, 80, "98.8"},  {1, 16, "6.3"},
      {15, 16, "93.8"}, {399, 400, "99.8"}, {1999, 2000, "99.9"},  {3, 2000, "0.2"}, {1, 80, "1.3"},
      {10, 10, "100.0"}, {11, 10, "110.0"}, {1, 3, "33.3"},     {2, 3, "66.7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(figure(c.read, c.size), c.figure) << c.read << " of " << c.size;
  }
}

// Every count of every size up to 2,500 bytes and counts of large sizes:
// the same text as long double gives with the x87 unit.
TEST(ProgressFigure, EqualsTheX87Computation) {
  if (std::numeric_limits<long double>::digits != 64) GTEST_SKIP() << "long double is no x87 number here";
  // The computation in long double: the share, then the percentage.
  auto x87 = [](std::int64_t read, std::int64_t size) {
    long double share = static_cast<long double>(read) / static_cast<long double>(size);
    return std::string(testsupport::realText(share * 100.0L, 1).view());
  };
  int differences = 0;
  for (std::int64_t size = 1; size <= 2500; ++size) {
    for (std::int64_t read = 0; read <= size + 1; ++read) {
      if (figure(read, size) != x87(read, size) && ++differences <= 10) {
        ADD_FAILURE() << read << " of " << size << ": " << figure(read, size) << " against " << x87(read, size);
      }
    }
  }
  std::mt19937_64 random(20270102);
  for (int i = 0; i < 1000000; ++i) {
    std::int64_t size = static_cast<std::int64_t>(random() >> (1 + random() % 62)) + 1;
    std::int64_t read = size <= 1 ? 1 : static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(size));
    if (figure(read, size) != x87(read, size) && ++differences <= 10) {
      ADD_FAILURE() << read << " of " << size << ": " << figure(read, size) << " against " << x87(read, size);
    }
  }
  EXPECT_EQ(differences, 0);
}

// The reference itself: the half unit rounds away from zero, on the
// extended number nearest to the value.
TEST(ProgressFigure, TheX87ReferenceRoundsHalfAwayInExtendedPrecision) {
  struct Case {
    long double value;
    std::int32_t decimals;
    const char* text;
  };
  const Case cases[] = {
      {0.0L, 1, "0.0"},
      {0.04L, 1, "0.0"},
      {0.05L, 1, "0.1"},
      {6.25L, 1, "6.3"},
      {12.34L, 1, "12.3"},
      {99.96L, 1, "100.0"},
      {100.0L, 1, "100.0"},
      {150.5L, 1, "150.5"},
      {1000.0L, 1, "1000.0"},
      {0.25L, 1, "0.3"},
      {99.94L, 1, "99.9"},
      {-1.25L, 1, "-1.3"},
      {-0.04L, 1, "-0.0"},
      {2.5L, 0, "3"},
      {2.5L, 2, "2.50"},
      // The extended numbers nearest to these lie just below, below and
      // above them.
      {0.35L, 1, "0.4"},
      {99.95L, 1, "99.9"},
      {999.95L, 1, "1000.0"},
      {1.0L / 3.0L, 20, "0.33333333333333333000"},  // 17 significant digits, then '0'
      {123456789.0L, 0, "123456789"},
      {HUGE_VALL, 1, "Inf"},
      {-HUGE_VALL, 1, "-Inf"},
      {NAN, 1, "NaN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testsupport::realText(c.value, c.decimals).view(), c.text)
        << "value " << static_cast<double>(c.value) << " decimals " << c.decimals;
  }
}

}  // namespace
