// The file layer's POSIX side: locks, devices, FIFOs, descriptors, and
// names found case-blind on a file system that tells case apart.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "os_file_reads.h"
#include "os/os_file.h"
#include "support/process_runner.h"
#include "support/scratch_folder.h"

using namespace brax;

namespace {

using testsupport::fileSizeOf;
using testsupport::readWholeFile;
using testsupport::ScratchFolder;
using testsupport::writeWholeFile;

// Reads the directory directly instead of through the file layer, so names appear as they are
// spelled on disk. The order of readdir is unspecified, hence the sort, which goes by bytes and
// puts capitals before small letters. A directory that cannot be opened gives an empty list.
std::vector<std::string> listing(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Changes the working directory for one scope. The directory belongs to the whole process, so a
// failure to enter or restore it aborts rather than letting later tests run in the wrong place. It
// must end before the scratch folder it points into.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path) {
    if (::getcwd(saved_, sizeof saved_) == nullptr || ::chdir(path.c_str()) != 0) std::abort();
  }
  ~WorkingDirectory() {
    if (::chdir(saved_) != 0) std::abort();
  }

 private:
  char saved_[4096];
};

}  // namespace

// The rows both sides share are in os_file_test.cpp.
TEST(OsFile, ErrorCodesOfFailedOpensOnPosix) {
  ScratchFolder dir;
  writeWholeFile(dir / "list.txt", "x");
  ::mkdir((dir / "Nodes").c_str(), 0755);
  // The last number of each row is the code the file layer must return, which is its own numbering
  // and not the system's errno.
  expectOpenCodes({
      {"a file used as directory", dir / "list.txt/x", os::OpenMode::read, 3},
      {"a file named as a folder", dir / "list.txt/", os::OpenMode::createWrite, 3},
      {"directory created", dir / "Nodes", os::OpenMode::createWrite, 5},
      {"directory appended to", dir / "Nodes", os::OpenMode::appendWrite, 5},
      {"name too long", dir / std::string(300, 'n'), os::OpenMode::read, 206},
  });

  // On Linux /dev/full opens normally and fails each write for lack of space, which tests that
  // error without filling a disk.
  os::File full;
  ASSERT_EQ(os::openFile("/dev/full", os::OpenMode::createWrite, full), 0) << "devices take no truncation";
  // Starts at -1, so the 0 checked below must have been stored by writeFile.
  std::int32_t written = -1;
  EXPECT_EQ(os::writeFile(full.handle, "abc", 3, &written), 112);
  EXPECT_EQ(written, 0);
  os::closeFile(full);
}

TEST(OsFile, NamesAreFoundCaseBlind) {
  ScratchFolder dir;
  writeWholeFile(dir / "pnt24.365", "pnt24");
  ::mkdir((dir / "Nodes").c_str(), 0755);
  writeWholeFile(dir / "Nodes/list.txt", "inner");
  // These two names can exist side by side only where the file system tells case apart.
  writeWholeFile(dir / "Mixed.cfg", "upper M");
  writeWholeFile(dir / "mixed.cfg", "lower m");
  struct Case {
    const char* label;
    std::string name;
    std::string content;
  };
  // MIXED.CFG matches neither spelling exactly, so byte order decides: 'M' is 4D and 'm' is 6D,
  // which puts Mixed.cfg first. The contents differ so that the text read back shows which file
  // was opened.
  const Case cases[] = {
      {"file in another case", dir / "PNT24.365", "pnt24"},
      {"directory in another case", dir / "NODES/LIST.TXT", "inner"},
      {"backslash as separator", dir / "nodes\\List.Txt", "inner"},
      {"exact name wins", dir / "mixed.cfg", "lower m"},
      {"else the first match in byte order", dir / "MIXED.CFG", "upper M"},
  };
  for (const Case& c : cases) {
    os::File handle;
    ASSERT_EQ(os::openFile(c.name.c_str(), os::OpenMode::read, handle), 0) << c.label;
    EXPECT_EQ(readRest(handle.handle, 256), c.content) << c.label;
    os::closeFile(handle);
  }

  {
    // A relative name has no leading directory to start from, so the search must begin in the
    // current one. The inner scope restores the old directory before the remaining checks.
    WorkingDirectory here(dir.path());
    os::File handle;
    ASSERT_EQ(os::openFile("NODES\\LIST.TXT", os::OpenMode::read, handle), 0) << "relative name";
    EXPECT_EQ(readRest(handle.handle, 256), "inner");
    os::closeFile(handle);
  }

  // Creating: the directory is resolved; an existing file matching
  // case-blind is the one created anew, else the name as written.
  ASSERT_EQ(openOnly(dir / "NODES/NEW.TXT", os::OpenMode::createWrite), 0);
  ASSERT_EQ(openOnly(dir / "Pnt24.365", os::OpenMode::createWrite), 0);
  // No Pnt24.365 stands beside pnt24.365: creating under another spelling emptied the existing
  // file and kept its name.
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"Mixed.cfg", "Nodes", "mixed.cfg", "pnt24.365"}));
  EXPECT_EQ(listing(dir / "Nodes"), (std::vector<std::string>{"NEW.TXT", "list.txt"}));
  EXPECT_EQ(fileSizeOf(dir / "pnt24.365"), 0);

  // In any case, NUL must reach the null device. An ordinary file of that name would accept the
  // write as well, so the type check is what tells them apart.
  for (const char* name : {"NUL", "nul", "Nul"}) {
    os::File handle;
    ASSERT_EQ(os::openFile(name, os::OpenMode::createWrite, handle), 0) << name;
    EXPECT_EQ(os::fileType(handle.handle), os::FileType::character) << name;
    std::int32_t written = 0;
    EXPECT_EQ(os::writeFile(handle.handle, "abc", 3, &written), 0);
    EXPECT_EQ(written, 3);
    os::closeFile(handle);
  }
}

TEST(OsFile, OpensAreExclusiveAndCreateNeverEmptiesAHeldFile) {
  ScratchFolder dir;
  const std::string path = dir / "list.txt";
  writeWholeFile(path, "old content");
  os::File held;
  ASSERT_EQ(os::openFile(path.c_str(), os::OpenMode::read, held), 0);
  EXPECT_EQ(os::fileType(held.handle), os::FileType::disk);
  // The refusal holds even within the same process, and for a second reader as well as for a
  // writer.
  EXPECT_EQ(openOnly(path, os::OpenMode::read), 5);
  EXPECT_EQ(openOnly(path, os::OpenMode::createWrite), 5);
  EXPECT_EQ(openOnly(path, os::OpenMode::appendWrite), 5);
  // A create that truncated while opening would have emptied the file before finding it held, so
  // the lock has to come before the truncation.
  EXPECT_EQ(readWholeFile(path), "old content");
  os::closeFile(held);

  os::File append;
  ASSERT_EQ(os::openFile(path.c_str(), os::OpenMode::appendWrite, append), 0);
  std::int32_t written = 0;
  EXPECT_EQ(os::writeFile(append.handle, "+new", 4, &written), 0);
  os::closeFile(append);
  EXPECT_EQ(readWholeFile(path), "old content+new");

  // The same create succeeds once the file is closed, which shows that the refusals above came
  // from the open handle.
  EXPECT_EQ(openOnly(path, os::OpenMode::createWrite), 0);
  EXPECT_EQ(fileSizeOf(path), 0);

  // Devices are not locked: the null device opens any number of times.
  os::File first;
  ASSERT_EQ(os::openFile("/dev/null", os::OpenMode::read, first), 0);
  EXPECT_EQ(openOnly("/dev/null", os::OpenMode::read), 0);
  os::closeFile(first);
}

// A plain read-only open of a FIFO waits until some process opens it for writing. Here none does,
// so the open must return at once, and the read then reports the end of the file: success with a
// count of 0.
TEST(OsFile, FifoWithoutWriterDoesNotHang) {
  ScratchFolder dir;
  const std::string path = dir / "fifo";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  os::File handle;
  ASSERT_EQ(os::openFile(path.c_str(), os::OpenMode::read, handle), 0);
  EXPECT_EQ(os::fileType(handle.handle), os::FileType::pipe);
  char buffer[16];
  std::int32_t count = -1;
  EXPECT_EQ(os::readFile(handle.handle, buffer, 16, &count), 0);
  EXPECT_EQ(count, 0);
  os::closeFile(handle);
}

TEST(OsFile, StandardHandlesAreNeverClosed) {
  EXPECT_EQ(os::standardHandle(os::StandardStream::input), 0);
  EXPECT_EQ(os::standardHandle(os::StandardStream::output), 1);
  EXPECT_EQ(os::standardHandle(os::StandardStream::error), 2);
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    // The state is compared with what it was before, since the test program may itself have been
    // started with one of the three closed.
    bool wasOpen = ::fcntl(descriptor, F_GETFD) != -1;
    os::File standard;
    os::borrowHandle(descriptor, standard);
    os::closeFile(standard);
    // Borrowed again so that discardFile is tried on a handle of its own, apart from closeFile.
    os::borrowHandle(descriptor, standard);
    os::discardFile(standard);
    EXPECT_EQ(::fcntl(descriptor, F_GETFD) != -1, wasOpen) << descriptor;
  }
}

TEST(OsFile, AFileNeverGetsAStandardHandleNumber) {
  // In a child whose standard input is closed, the next descriptor would be
  // 0, which the run would take for its standard input.
  ScratchFolder dir;
  writeWholeFile(dir / "list.txt", "x");
  // Closing standard input affects the whole process, so it is done in a child. The child leaves
  // through _exit, which skips destructors and the test framework's reporting; its exit codes 1 to
  // 3 tell which step failed.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(STDIN_FILENO);
    os::File handle;
    if (os::openFile((dir / "list.txt").c_str(), os::OpenMode::read, handle) != 0) ::_exit(1);
    if (handle.handle <= 2) ::_exit(2);
    os::closeFile(handle);
    // Opening the file once more shows that closing the first handle also gave up its hold on the
    // file.
    if (openOnly(dir / "list.txt", os::OpenMode::read) != 0) ::_exit(3);
    ::_exit(0);
  }
  int status = -1;
  EXPECT_TRUE(testsupport::waitForChild(child, &status, 60)) << "the child hung";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

namespace {

// While brax holds a file, other programs' locks of both kinds fail on it.
TEST(OsFile, HeldFilesRefuseOtherProgramsLocksOfBothKinds) {
  ScratchFolder dir;
  const std::string path = dir / "held.txt";
  writeWholeFile(path, "x");
  for (os::OpenMode mode : {os::OpenMode::read, os::OpenMode::appendWrite}) {
    os::File held;
    ASSERT_EQ(os::openFile(path.c_str(), mode, held), 0);
    // Record locks belong to a process and do not conflict within it, so another process has to
    // ask for them.
    pid_t other = fork();
    if (other == 0) {
      // The child opens the file anew, because an inherited descriptor would share brax's flock
      // instead of competing with it. Both access modes are needed, as a write lock requires a
      // writable descriptor and a read lock a readable one.
      int descriptor = ::open(path.c_str(), O_RDWR);
      // The zeroed start and length make the lock cover the whole file, however long it grows.
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      bool recordRefused = ::fcntl(descriptor, F_SETLK, &lock) != 0;
      lock.l_type = F_RDLCK;
      bool readRefused = ::fcntl(descriptor, F_SETLK, &lock) != 0;
      // Even a shared request is refused in both modes, so the flock brax holds is exclusive for
      // reading too.
      bool flockRefused = ::flock(descriptor, LOCK_SH | LOCK_NB) != 0;
      // A shared record lock coexists with brax's own on a file it reads.
      bool readExpected = mode != os::OpenMode::read;
      _exit(recordRefused && readRefused == readExpected && flockRefused ? 0 : 1);
    }
    int status = -1;
    EXPECT_TRUE(testsupport::waitForChild(other, &status, 60)) << "the other process hung";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << static_cast<int>(mode);
    os::closeFile(held);
  }
}

}  // namespace
