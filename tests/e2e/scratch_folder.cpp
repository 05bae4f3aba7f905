/*
 * Gives a test a throwaway folder with its own copy of the program, runs that copy there and hands
 * back what it printed and how it ended. The folder has to be made first, since the run starts the
 * copy inside it; removing the tree comes last. In between, the file helpers set up inputs and
 * read results, and the time helpers set and read modification times.
 */
#include "scratch_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

std::string makeScratchDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/brax-e2e-XXXXXX";
  // mkdtemp replaces the X's in place, so `pattern` then holds the real folder name.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  std::filesystem::copy_file(BRAX_EXE, pattern + "/brax");
  return pattern;
}

void removeTree(const std::string& dir) {
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void removeFile(const std::string& path) { unlink(path.c_str()); }

FileTime modificationTime(const std::string& path) {
  struct stat info {};
  // -1 in both fields means that there is no time to read.
  if (stat(path.c_str(), &info) != 0) return {-1, -1};
  return {static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec};
}

void setModificationTime(const std::string& path, long long seconds, long nanos) {
  // UTIME_OMIT leaves the access time as it is.
  struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanos}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

RunResult runBrax(const std::string& dir) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) std::abort();
  pid_t child = fork();
  if (child == 0) {
    setsid();
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    close(pipeFds[0]);
    close(pipeFds[1]);
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::string exe = dir + "/brax";
    execl(exe.c_str(), "brax", static_cast<char*>(nullptr));
    _exit(127);
  }
  // While the parent kept this end open, read() would never report the end of output.
  close(pipeFds[1]);
  RunResult result{0, {}};
  char chunk[4096];
  for (;;) {
    // Reading to the end before waitpid keeps a child with much output from blocking on a full
    // pipe.
    ssize_t got = read(pipeFds[0], chunk, sizeof chunk);
    if (got <= 0) break;
    result.output.append(chunk, static_cast<std::size_t>(got));
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // As in a shell: an end by SIGTERM, signal 15, gives 143.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}
