// A list of more than 2 GiB, converted whole by the real brax: its size and
// the bytes read pass the signed 32-bit range, and the progress figure and
// the log still end at 100.0%.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <regex>
#include <string>

#include "brax_folder.h"
#include "support/process_runner.h"
#include "support/scratch_folder.h"

namespace {

using testsupport::readWholeFile;
using testsupport::writeWholeFile;

const std::string kHead =
    "Zone,2,Europe,Bonn,Koordinator,-Unpublished-,300,\r\n"
    "Host,999,2:250/300,Bonn,Boss_Name,-Unpublished-,300,\r\n"
    ",1,Point_Eins,Bonn,Point_Eins,-Unpublished-,300,\r\n";
const std::string kTail =
    "Host,998,2:250/301,Bonn,Boss_Zwei,-Unpublished-,300,\r\n"
    ",7,Point_Sieben,Bonn,Point_Sieben,-Unpublished-,300,\r\n"
    "\x1A";
// Comments are not kept, so the output holds the head and the tail alone.
const std::string kConverted =
    "Boss,2:250/300\r\n"
    ",1,Point_Eins,Bonn,Point_Eins,-Unpublished-,300,\r\n"
    "Boss,2:250/301\r\n"
    ",7,Point_Sieben,Bonn,Point_Sieben,-Unpublished-,300,\r\n"
    "\x1A";

// Head, comment lines of 255 bytes with their CR LF until the list passes
// 2^31 bytes, tail. Every byte but the final 0x1A counts as read, so the
// figure reaches 100.0%.
std::int64_t writeLargeList(const std::string& path) {
  std::string comment = ";" + std::string(252, 'c') + "\r\n";
  std::string block;
  for (int i = 0; i < 4096; ++i) block += comment;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(kHead.data(), static_cast<std::streamsize>(kHead.size()));
  std::int64_t size = static_cast<std::int64_t>(kHead.size());
  while (size <= (std::int64_t{1} << 31)) {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    size += static_cast<std::int64_t>(block.size());
  }
  out.write(kTail.data(), static_cast<std::streamsize>(kTail.size()));
  out.close();
  EXPECT_TRUE(out) << "could not write " << path;
  return size + static_cast<std::int64_t>(kTail.size());
}

TEST(LargeList, AListPastTwoGiBConvertsWhole) {
  BraxFolder folder;
  writeWholeFile(folder.file("BRAX.CFG"), "NODELIST3D_1 in.lst\nNODELIST4D_1 out.lst\nLOGFILE brax.log\n");
  std::int64_t size = writeLargeList(folder.file("in.lst"));
  ASSERT_EQ(testsupport::fileSizeOf(folder.file("in.lst")), size);

  testsupport::ProcessResult result = folder.run();
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(readWholeFile(folder.file("out.lst")), kConverted);
  EXPECT_NE(result.out.find("  * Datei #1 IN.LST zu 100.0% bearbeitet.\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("  > Programm beendet."), std::string::npos) << result.out;
  std::string log = readWholeFile(folder.file("brax.log"));
  EXPECT_TRUE(std::regex_search(
      log, std::regex("\r\n\\* [^\r\n]* BRAX Datei #1 IN\\.LST zu 100\\.0% bearbeitet\\.\r\n")))
      << log;
  EXPECT_EQ(testsupport::fileSizeOf(folder.file("in.lst")), size);
}

}  // namespace
