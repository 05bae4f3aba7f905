/*
 * Forks a child, wires its descriptors to pipes or a pseudo-terminal, and collects what it writes
 * until end of file. The parent drains standard output first, then standard error, and only then
 * reaps the child. Setup failures in the parent abort; in the child, a failed open of the output
 * file, chdir or exec becomes exit status 125, 126 or 127.
 */
#include "process_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

std::string readAll(int fd) {
  std::string bytes;
  char chunk[4096];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // a terminal's master side reports EIO once the child is gone
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

}  // namespace

ProcessRun runProcess(const std::string& exe, const std::vector<std::string>& args, const std::string& dir,
                      OutputTarget target, const std::string& outputPath) {
  int outPipe[2] = {-1, -1};
  int errPipe[2];
  int master = -1;
  int slave = -1;
  if (pipe(errPipe) != 0) std::abort();
  if (target == OutputTarget::pipe && pipe(outPipe) != 0) std::abort();
  if (target == OutputTarget::terminal) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::abort();
    // Opened here, before the child runs: reading the master side before
    // any slave was opened would end at once.
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) std::abort();
    termios mode{};
    tcgetattr(slave, &mode);
    cfmakeraw(&mode);
    tcsetattr(slave, TCSANOW, &mode);
  }

  pid_t child = fork();
  if (child == 0) {
    setsid();
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    if (target == OutputTarget::pipe) {
      dup2(outPipe[1], 1);
    } else if (target == OutputTarget::terminal) {
      dup2(slave, 1);
    } else if (target == OutputTarget::closed) {
      close(1);
    } else {
      // Opened before chdir, so a relative outputPath resolves against the caller's folder, while
      // a relative exe is looked up in dir. Without O_CREAT the file must already exist.
      int out = open(outputPath.c_str(), O_WRONLY);
      if (out < 0) _exit(125);
      dup2(out, 1);
    }
    dup2(errPipe[1], 2);
    for (int fd = 3; fd < 256; ++fd) close(fd);
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }

  // While the parent held its own copy of the write end, readAll would never see end of file.
  close(errPipe[1]);
  ProcessRun run;
  if (target == OutputTarget::pipe) {
    close(outPipe[1]);
    run.out = readAll(outPipe[0]);
    close(outPipe[0]);
  } else if (target == OutputTarget::terminal) {
    close(slave);
    run.out = readAll(master);
  }
  run.err = readAll(errPipe[0]);
  close(errPipe[0]);
  int status = 0;
  // Waiting before the reads could hang on a child blocked by a full pipe.
  waitpid(child, &status, 0);
  if (master >= 0) close(master);
  // Exit code 3 gives 3; death by SIGKILL, signal 9, gives 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}
