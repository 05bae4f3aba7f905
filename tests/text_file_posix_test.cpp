// Text files on POSIX handles: pipes, the always-full device, descriptors
// handed in as the standard handles, and a lock held by another process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "files/text_file.h"
#include "support/process_runner.h"
#include "support/scratch_folder.h"
#include "text_file_fixture.h"

using namespace brax;

namespace {

using testsupport::readWholeFile;
using testsupport::ScratchFolder;
using testsupport::writeWholeFile;

bool pipeHasData(int descriptor) {
  pollfd probe{descriptor, POLLIN, 0};
  return ::poll(&probe, 1, 0) == 1;
}

std::string drainPipe(int descriptor) {
  std::string bytes;
  char chunk[1024];
  while (pipeHasData(descriptor)) {
    ssize_t got = ::read(descriptor, chunk, sizeof chunk);
    if (got <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

}  // namespace

TEST(TextFileErrors, WriteFailuresGive101AndStillClose) {
  // The null device's twin that is always full: a character device, so
  // every endLine hands the buffer over.
  TextFile file;
  bind(file, "/dev/full");
  openWrite(file);
  ASSERT_EQ(ioStatus(), 0);
  writeText(file, "abc");
  EXPECT_EQ(ioStatus(), 0) << "still in the buffer";
  endLine(file);
  EXPECT_EQ(ioStatus(), 101);
  EXPECT_EQ(file.position, 0) << "unwritten bytes are dropped";

  writeText(file, std::string(300, 'x'));  // the overflow hands over 256 bytes
  EXPECT_EQ(ioStatus(), 101);

  writeText(file, "abc");
  close(file);
  EXPECT_EQ(ioStatus(), 101);
  EXPECT_EQ(file.mode, FileMode::closed) << "a failed close still closes";
  close(file);
  EXPECT_EQ(ioStatus(), 103);
}

TEST(TextFileErrors, OpenAfterAFailedImplicitClose) {
  ScratchFolder dir;
  // The open fails too: its code replaces the 101 of the close before it.
  TextFile file;
  bind(file, "/dev/full");
  openWrite(file);
  writeText(file, "abc");
  file.name = nameOf(dir / "nodir/x.txt");
  openRead(file);
  EXPECT_EQ(ioStatus(), 3);
  EXPECT_EQ(file.mode, FileMode::closed);

  // The open succeeds: the file still ends closed with 101, and it keeps
  // neither handle nor lock.
  writeWholeFile(dir / "in.txt", "line\r\n");
  bind(file, "/dev/full");
  openWrite(file);
  writeText(file, "abc");
  file.name = nameOf(dir / "in.txt");
  openRead(file);
  EXPECT_EQ(ioStatus(), 101);
  EXPECT_EQ(file.mode, FileMode::closed);
  EXPECT_EQ(file.osFile.handle, os::kNoHandle);
  TextFile other;
  bind(other, nameOf(dir / "in.txt"));
  openRead(other);
  EXPECT_EQ(ioStatus(), 0) << "no lock left behind";
  close(other);
}

TEST(TextFileSharing, AFileHeldByAnotherProcessCannotBeOpened) {
  ScratchFolder dir;
  const std::string path = dir / "held.txt";
  writeWholeFile(path, "content\r\n");
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    os::File handle;
    char code = static_cast<char>(os::openFile(path.c_str(), os::OpenMode::read, handle));
    if (::write(ready[1], &code, 1) != 1) ::_exit(2);
    char done;
    if (::read(release[0], &done, 1) < 0) ::_exit(3);
    ::_exit(0);
  }
  char childCode = 1;
  ASSERT_EQ(::read(ready[0], &childCode, 1), 1);
  EXPECT_EQ(childCode, 0);

  TextFile file;
  bind(file, nameOf(path));
  openRead(file);
  EXPECT_EQ(ioStatus(), 5);
  openWrite(file);
  EXPECT_EQ(ioStatus(), 5);
  EXPECT_EQ(readWholeFile(path), "content\r\n");

  ASSERT_EQ(::write(release[1], "x", 1), 1);
  int status = 0;
  EXPECT_TRUE(testsupport::waitForChild(child, &status, 60)) << "the other process hung";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  openRead(file);
  EXPECT_EQ(ioStatus(), 0) << "free again once the other process has ended";
  close(file);
  for (int descriptor : {ready[0], ready[1], release[0], release[1]}) ::close(descriptor);
}

TEST(TextFileBuffering, StreamsOnOpenHandlesFlushEveryLineWhenAsked) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  TextFile stream;
  bindOpenHandle(stream, ends[1], FileMode::writing, writeBufferToHandle, true);
  writeText(stream, "abc");
  EXPECT_FALSE(pipeHasData(ends[0]));
  endLine(stream);
  EXPECT_EQ(drainPipe(ends[0]), "abc\r\n");
  writeText(stream, "x");
  flush(stream);
  EXPECT_EQ(drainPipe(ends[0]), "x");

  TextFile quiet;
  bindOpenHandle(quiet, ends[1], FileMode::writing, writeBufferToHandle, false);
  writeText(quiet, "abc");
  endLine(quiet);
  EXPECT_FALSE(pipeHasData(ends[0]));
  close(quiet);
  EXPECT_EQ(drainPipe(ends[0]), "abc\r\n");
  EXPECT_EQ(quiet.mode, FileMode::closed);
  EXPECT_EQ(::write(ends[1], "y", 1), 1) << "close only marks the file closed";
  EXPECT_EQ(drainPipe(ends[0]), "y");
  EXPECT_EQ(ioStatus(), 0);

  // Reading from an open handle.
  TextFile input;
  bindOpenHandle(input, ends[0], FileMode::reading, nullptr, false);
  ASSERT_EQ(::write(ends[1], "one\r\ntwo", 8), 8);
  ::close(ends[1]);
  BoundedText line;
  readLine(input, line);
  EXPECT_EQ(line.view(), "one");
  readLine(input, line);
  EXPECT_EQ(line.view(), "two");
  EXPECT_TRUE(atEnd(input));
  EXPECT_EQ(ioStatus(), 0);
  ::close(ends[0]);
}

TEST(TextFileOpening, EmptyNameUsesTheStandardHandlesAndNeverClosesThem) {
  int output[2];
  int input[2];
  ASSERT_EQ(::pipe(output), 0);
  ASSERT_EQ(::pipe(input), 0);
  setStandardHandles(input[0], output[1], 2);

  TextFile file;
  bind(file, "");
  openAppend(file);
  EXPECT_EQ(file.mode, FileMode::writing);
  EXPECT_EQ(file.osFile.handle, output[1]);
  writeText(file, "to standard output");
  close(file);
  EXPECT_EQ(ioStatus(), 0);
  EXPECT_EQ(drainPipe(output[0]), "to standard output");
  EXPECT_EQ(::write(output[1], "y", 1), 1) << "the standard handle stays open";

  ASSERT_EQ(::write(input[1], "typed\n", 6), 6);
  openRead(file);
  BoundedText line;
  readLine(file, line);
  EXPECT_EQ(line.view(), "typed");
  close(file);
  EXPECT_EQ(ioStatus(), 0);

  setStandardHandles(0, 1, 2);
  for (int descriptor : {output[0], output[1], input[0], input[1]}) ::close(descriptor);
}

// Standard input redirected from a disk file reads through a large buffer
// too; closing it keeps the handle but gives the buffer back, so files
// closed on it, more than the pool has buffers, still leave one for a list.
TEST(TextFileOpening, StandardInputFromADiskFileGivesItsLargeBufferBack) {
  ScratchFolder dir;
  writeWholeFile(dir / "typed", "typed\r\n");
  writeWholeFile(dir / "list", "first\r\n");
  const int input = ::open((dir / "typed").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(input, 0);
  setStandardHandles(input, 1, 2);
  TextFile standardInputs[6];  // each closed, none bound again
  BoundedText line;
  for (TextFile& standardInput : standardInputs) {
    ASSERT_EQ(::lseek(input, 0, SEEK_SET), 0);
    bind(standardInput, "");
    openRead(standardInput);
    EXPECT_EQ(standardInput.capacity, TextFile::kLargeBufferSize);
    readLine(standardInput, line);
    EXPECT_EQ(line.view(), "typed");
    close(standardInput);
    EXPECT_EQ(ioStatus(), 0);
  }
  EXPECT_EQ(::lseek(input, 0, SEEK_SET), 0) << "the standard handle stays open";
  TextFile list;
  bind(list, BoundedText((dir / "list").c_str()));
  openRead(list);
  EXPECT_EQ(list.capacity, TextFile::kLargeBufferSize) << "a buffer is left for the list";
  readLine(list, line);
  EXPECT_EQ(line.view(), "first");
  close(list);
  setStandardHandles(0, 1, 2);
  ::close(input);
}

namespace {

// Where a file can be replaced whole, the old one stays as it was until
// close puts the new one in its place; abandon leaves it alone.
TEST(TextFileReplacing, TheOldFileStaysUntilCloseAndAfterAbandon) {
  ScratchFolder dir;
  const std::string path = dir / "list.txt";
  writeWholeFile(path, "old");
  TextFile file;
  bind(file, nameOf(path));
  openReplace(file);
  writeText(file, "new");
  writeOut(file);
  EXPECT_EQ(ioStatus(), 0);
  EXPECT_EQ(readWholeFile(path), "old");
  close(file);
  EXPECT_EQ(ioStatus(), 0);
  EXPECT_EQ(readWholeFile(path), "new");

  openReplace(file);
  writeText(file, "newer");
  abandon(file);
  EXPECT_EQ(ioStatus(), 0);
  EXPECT_EQ(file.mode, FileMode::closed);
  EXPECT_EQ(readWholeFile(path), "new");
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename(), "list.txt") << "nothing else is left";
  }
}

// The new file beside `path` that a replacement is being written to.
std::string besideFile(const std::filesystem::path& path) {
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
    if (entry.path().filename().string().rfind(path.filename().string() + ".brax-new-", 0) == 0) {
      return entry.path().string();
    }
  }
  return "";
}

// A replaced output is written in large blocks, while a file written in
// place (the log) keeps handing over every full 256 bytes, since others may
// watch it grow. writeOut hands over every byte, and the list put in place
// holds every byte in its order, whatever lengths the lines had.
TEST(TextFileReplacing, LargeBlocksOnlyWhereNobodyWatches) {
  ScratchFolder dir;
  const std::string path = dir / "list.txt";
  const std::string logPath = dir / "log.txt";
  writeWholeFile(path, "old");
  TextFile file;
  TextFile log;
  bind(file, nameOf(path));
  openReplace(file);
  bind(log, nameOf(logPath));
  openWrite(log);
  ASSERT_EQ(ioStatus(), 0);

  writeText(log, std::string(300, 'l'));
  writeText(file, std::string(1000, 'x'));
  EXPECT_EQ(ioStatus(), 0);
  EXPECT_EQ(readWholeFile(logPath).size(), 256u) << "the log hands over each full buffer";
  EXPECT_EQ(std::filesystem::file_size(besideFile(path)), 0u) << "the new list waits for a full block";

  std::mt19937 random(16);
  std::string expected(1000, 'x');
  while (expected.size() < 400'000) {
    std::string line(random() % 300, static_cast<char>('a' + random() % 26));
    writeText(file, line);
    expected += line;
    if (random() % 4 == 0) {
      writeChar(file, '#');
      expected += '#';
    }
    endLine(file);
    expected += "\r\n";
  }
  writeChar(file, '\x1A');
  expected += '\x1A';
  writeOut(file);
  EXPECT_EQ(ioStatus(), 0);
  EXPECT_EQ(readWholeFile(besideFile(path)), expected) << "writeOut hands over every byte";
  EXPECT_EQ(readWholeFile(path), "old");
  close(file);
  close(log);
  EXPECT_EQ(ioStatus(), 0);
  EXPECT_EQ(readWholeFile(path), expected);
}

// A block the disk takes only in part (here a file size limit) surfaces as
// 101, at writeOut as at close, and the old list stays as it was.
TEST(TextFileReplacing, AShortBlockWriteGives101AndKeepsTheOldList) {
  ScratchFolder dir;
  const std::string path = dir / "list.txt";
  writeWholeFile(path, "old");
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = 100'000;
  auto savedSignal = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

  TextFile file;
  bind(file, nameOf(path));
  // 120,000 bytes: the first block fits under the limit, the rest does not.
  openReplace(file);
  writeText(file, std::string(120'000, 'x'));
  EXPECT_EQ(ioStatus(), 0) << "the failing bytes still wait in the block";
  writeOut(file);
  EXPECT_EQ(ioStatus(), 101);
  abandon(file);
  EXPECT_EQ(ioStatus(), 0);
  EXPECT_EQ(readWholeFile(path), "old");

  openReplace(file);
  writeText(file, std::string(120'000, 'x'));
  close(file);
  EXPECT_EQ(ioStatus(), 101);
  EXPECT_EQ(file.mode, FileMode::closed);
  EXPECT_EQ(readWholeFile(path), "old");
  EXPECT_EQ(besideFile(path), "") << "no new list is left";

  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, savedSignal);
}

}  // namespace
