// The large buffers beneath the text files belong to each file, not to a
// handle number: files read interleaved, more of them than there are
// blocks, a file re-bound while it held a block, and one reading again
// after close all deliver exactly their own lines.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "os/os_file.h"
#include "os/os_file_platform.h"
#include "files/text_file.h"
#include "support/scratch_folder.h"

using namespace brax;

namespace {

// Lines of 1 to 200 bytes, each naming its file and number, ended by CR LF.
std::vector<std::string> writeList(const std::string& path, int tag, int lines) {
  std::mt19937 random(static_cast<unsigned>(tag));
  std::vector<std::string> written;
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < lines; ++i) {
    std::string line = std::to_string(tag) + ":" + std::to_string(i) + ":";
    line.append(random() % 190, static_cast<char>('a' + tag));
    out << line << "\r\n";
    written.push_back(line);
  }
  return written;
}

std::string readOne(TextFile& file) {
  BoundedText line;
  readLine(file, line);
  EXPECT_EQ(ioStatus(), 0);
  return std::string(line.view());
}

TEST(LargeBuffer, EachFileReadsItsOwnLines) {
  const testsupport::ScratchFolder folder("large-buffer");
  constexpr int kFiles = 6;     // more than the pool's blocks
  constexpr int kLines = 3000;  // several 64 KiB blocks each
  std::vector<std::vector<std::string>> expected;
  std::vector<std::unique_ptr<TextFile>> files;
  for (int f = 0; f < kFiles; ++f) {
    std::string name = folder / ("list" + std::to_string(f));
    expected.push_back(writeList(name, f, kLines));
    files.push_back(std::make_unique<TextFile>());
    bind(*files.back(), BoundedText(name));
    openRead(*files.back());
    ASSERT_EQ(ioStatus(), 0);
  }
  for (int i = 0; i < kLines; ++i) {
    for (int f = 0; f < kFiles; ++f) ASSERT_EQ(readOne(*files[f]), expected[f][i]) << "file " << f;
  }
  for (auto& file : files) {
    EXPECT_TRUE(atEnd(*file));
    close(*file);
  }

  // A file that held a block is re-bound without a close (its handle is
  // forgotten, as the driver's files are) and opened on another list: the
  // new list starts at its own first byte. So does a reopen after close.
  std::vector<std::string> other = writeList(folder / "other", 7, 500);
  TextFile reused;
  bind(reused, BoundedText(folder / "list0"));
  openRead(reused);
  ASSERT_EQ(readOne(reused), expected[0][0]);
  const os::Handle forgotten = reused.osFile.handle;
  bind(reused, BoundedText(folder / "other"));
  openRead(reused);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(readOne(reused), other[i]) << i;
  close(reused);
  openRead(reused);
  EXPECT_EQ(readOne(reused), other[0]);
  close(reused);
  os::releaseHandle(forgotten);
}

}  // namespace
