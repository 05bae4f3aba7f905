/*
 * Builds the point lists that tests use as input, in memory or, for the one past 2 GiB, straight
 * on disk. Every list is a Zone record followed by Host records with their points, and ends in
 * 0x1A. The contents depend on the arguments alone, so a test can build the same list again and
 * compare.
 */
#include "support/point_lists.h"

#include <gtest/gtest.h>

#include <fstream>

namespace testsupport {

std::string longList(std::size_t bytes) {
  std::string list = "Zone,2,Europe,Bonn,Koordinator,-Unpublished-,300,\r\n";
  // The loop overshoots by less than one host, which with its forty points takes under 2,000
  // bytes, so the slack avoids a reallocation.
  list.reserve(bytes + 4096);
  // The size is tested between hosts, so the last one is complete; with `bytes` 0 there is just
  // the Zone record and the end mark.
  for (int host = 1; list.size() < bytes; ++host) {
    list.append("Host,").append(std::to_string(20000 + host)).append(",2:").append(std::to_string(host));
    list.append("/7,City,Boss,-Unpublished-,300,\r\n");
    for (int point = 1; point <= 40; ++point) {
      const std::string number = std::to_string(point);
      list.append(",").append(number).append(",Point_").append(number);
      list.append(",City,Sysop,-Unpublished-,300,MO\r\n");
    }
  }
  return list + "\x1A";
}

// Boss 1 gives "Host,91,2:24/1"; with `points` 0 the host stands alone.
std::string smallList(int boss, int points) {
  const std::string number = std::to_string(boss);
  std::string text = ";A list of boss ";
  text.append(number).append("\r\nZone,2,Europe,Bonn,K,-Unpublished-,300,\r\n");
  text.append("Host,9").append(number).append(",2:24/").append(number).append(",Bonn,B,-Unpublished-,300,\r\n");
  for (int point = 1; point <= points; ++point) {
    const std::string pointNumber = std::to_string(point);
    text.append(",").append(pointNumber).append(",Point_").append(pointNumber);
    text.append(",Bonn,Sysop,-Unpublished-,300,\r\n");
  }
  return text + "\x1A";
}

namespace {

const std::string kHead =
    "Zone,2,Europe,Bonn,Koordinator,-Unpublished-,300,\r\n"
    "Host,999,2:250/300,Bonn,Boss_Name,-Unpublished-,300,\r\n"
    ",1,Point_Eins,Bonn,Point_Eins,-Unpublished-,300,\r\n";
const std::string kTail =
    "Host,998,2:250/301,Bonn,Boss_Zwei,-Unpublished-,300,\r\n"
    ",7,Point_Sieben,Bonn,Point_Sieben,-Unpublished-,300,\r\n"
    "\x1A";

}  // namespace

// Has to be changed together with kHead and kTail, whose hosts and points it repeats.
const std::string kListPastTwoGiBConverted =
    "Boss,2:250/300\r\n"
    ",1,Point_Eins,Bonn,Point_Eins,-Unpublished-,300,\r\n"
    "Boss,2:250/301\r\n"
    ",7,Point_Sieben,Bonn,Point_Sieben,-Unpublished-,300,\r\n"
    "\x1A";

std::int64_t writeListPastTwoGiB(const std::string& path) {
  // 1 + 252 + 2 = 255 bytes, written in blocks of 4096 lines, or 1,044,480 bytes.
  const std::string comment = ";" + std::string(252, 'c') + "\r\n";
  std::string block;
  for (int i = 0; i < 4096; ++i) block += comment;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(kHead.data(), static_cast<std::streamsize>(kHead.size()));
  std::int64_t size = static_cast<std::int64_t>(kHead.size());
  // The shift is done in 64 bits because 2^31 does not fit a 32-bit int.
  while (size <= (std::int64_t{1} << 31)) {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    size += static_cast<std::int64_t>(block.size());
  }
  out.write(kTail.data(), static_cast<std::streamsize>(kTail.size()));
  // Closed before the check, so that a failure to write the last buffered bytes is noticed too.
  out.close();
  EXPECT_TRUE(out) << "could not write " << path;
  return size + static_cast<std::int64_t>(kTail.size());
}

}  // namespace testsupport
