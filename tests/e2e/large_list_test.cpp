// A list of more than 2 GiB, converted whole by the real brax: its size and
// the bytes read pass the signed 32-bit range, and the progress figure and
// the log still end at 100.0%.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>

#include "brax_folder.h"
#include "support/point_lists.h"
#include "support/process_runner.h"
#include "support/scratch_folder.h"

namespace {

using testsupport::readWholeFile;

TEST(LargeList, AListPastTwoGiBConvertsWhole) {
  BraxFolder folder;
  testsupport::writeWholeFile(folder.file("BRAX.CFG"),
                              "NODELIST3D_1 in.lst\nNODELIST4D_1 out.lst\nLOGFILE brax.log\n");
  std::int64_t size = testsupport::writeListPastTwoGiB(folder.file("in.lst"));
  ASSERT_EQ(testsupport::fileSizeOf(folder.file("in.lst")), size);

  testsupport::ProcessResult result = folder.run();
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(readWholeFile(folder.file("out.lst")), testsupport::kListPastTwoGiBConverted);
  EXPECT_NE(result.out.find("  * Datei #1 IN.LST zu 100.0% bearbeitet.\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("  > Programm beendet."), std::string::npos) << result.out;
  std::string log = readWholeFile(folder.file("brax.log"));
  EXPECT_TRUE(std::regex_search(
      log, std::regex("\r\n\\* [^\r\n]* BRAX Datei #1 IN\\.LST zu 100\\.0% bearbeitet\\.\r\n")))
      << log;
  EXPECT_EQ(testsupport::fileSizeOf(folder.file("in.lst")), size);
}

}  // namespace
