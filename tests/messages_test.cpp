#include "run/messages.h"

#include <gtest/gtest.h>

TEST(Messages, LogStampFormat) {
  EXPECT_EQ(logStamp({2002, 3, 5, 2}, {9, 4, 7, 55}).view(), " 05 Mar 09:04:07 BRAX ");
  EXPECT_EQ(logStamp({2002, 9, 30, 1}, {15, 23, 19, 0}).view(), " 30 Sep 15:23:19 BRAX ");
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  for (std::uint16_t month = 1; month <= 12; ++month) {
    EXPECT_EQ(logStamp({2024, month, 1, 0}, {0, 0, 0, 0}).part(5, 3).view(), months[month - 1]);
  }
}

TEST(Messages, ProgressPercent) {
  EXPECT_EQ(progressPercent(0, 0), 100.0L);  // an empty list is done
  EXPECT_EQ(progressPercent(50, 200), 25.0L);
}
