// The runner on POSIX: fork and exec, pipes or a pseudo-terminal for the
// output, poll so neither stream can block the other.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "process_runner.h"

namespace testsupport {

namespace {

void closeIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Everything both descriptors deliver until each reports its end, or until
// the time limit (false then). A terminal's master side reports EIO, not 0,
// once the child is gone.
bool readBoth(int outFd, int errFd, std::string& out, std::string& err) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int openCount = (outFd >= 0 ? 1 : 0) + (errFd >= 0 ? 1 : 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kProcessTimeLimitSeconds);
  while (openCount > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      ssize_t got = ::read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        fds[i].fd = -1;  // poll skips negative descriptors; the caller closes them
        --openCount;
      }
    }
  }
  return true;
}

ProcessResult notStarted(const char* step) {
  ProcessResult result;
  result.err = std::string("runProcess: ") + step + ": " + std::strerror(errno);
  return result;
}

// In the child: the standard handles as asked, then the program.
[[noreturn]] void execChild(const std::string& exe, const std::vector<std::string>& args,
                            const std::string& dir, OutputTarget target, const std::string& outputPath,
                            int outFd, int errFd) {
  ::setsid();
  // Signals as a fresh login gives them: a test started in the background
  // of a shell inherits SIGINT and SIGQUIT ignored, and brax keeps a signal
  // ignored that it found ignored, so a stop test would see no stop.
  for (int number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  int devNull = ::open("/dev/null", O_RDONLY);
  ::dup2(devNull, 0);
  if (target == OutputTarget::closed) {
    ::close(1);
  } else if (target == OutputTarget::file) {
    int out = ::open(outputPath.c_str(), O_WRONLY);
    if (out < 0) ::_exit(125);
    ::dup2(out, 1);
  } else {
    ::dup2(outFd, 1);
  }
  ::dup2(errFd, 2);
  for (int fd = 3; fd < 256; ++fd) ::close(fd);
  if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(exe.c_str(), argv.data());
  ::_exit(127);
}

}  // namespace

ProcessResult runProcess(const std::string& exe, const std::vector<std::string>& args, const std::string& dir,
                         OutputTarget target, const std::string& outputPath) {
  int errPipe[2];
  if (::pipe(errPipe) != 0) return notStarted("pipe");
  int outRead = -1;   // the parent's side of standard output
  int outWrite = -1;  // the child's side
  if (target == OutputTarget::pipe) {
    int outPipe[2];
    if (::pipe(outPipe) != 0) {
      ProcessResult failed = notStarted("pipe");
      ::close(errPipe[0]);
      ::close(errPipe[1]);
      return failed;
    }
    outRead = outPipe[0];
    outWrite = outPipe[1];
  } else if (target == OutputTarget::terminal) {
    outRead = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (outRead >= 0 && ::grantpt(outRead) == 0 && ::unlockpt(outRead) == 0) {
      // Opened here, before the child runs: reading the master side before
      // any slave was opened would end at once.
      outWrite = ::open(::ptsname(outRead), O_RDWR | O_NOCTTY);
    }
    if (outWrite < 0) {
      ProcessResult failed = notStarted("pseudo-terminal");
      closeIfOpen(outRead);
      ::close(errPipe[0]);
      ::close(errPipe[1]);
      return failed;
    }
    termios mode{};
    ::tcgetattr(outWrite, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(outWrite, TCSANOW, &mode);
  }

  pid_t child = ::fork();
  if (child == 0) execChild(exe, args, dir, target, outputPath, outWrite, errPipe[1]);

  ProcessResult result;
  if (child < 0) result = notStarted("fork");
  closeIfOpen(outWrite);
  ::close(errPipe[1]);
  if (child > 0 && !readBoth(outRead, errPipe[0], result.out, result.err)) {
    ::kill(-child, SIGKILL);  // the child leads its own session and process group
    result.err += "runProcess: no end within " + std::to_string(kProcessTimeLimitSeconds) + " s, killed\n";
  }
  closeIfOpen(outRead);
  ::close(errPipe[0]);
  int status = 0;
  pid_t waited = -1;
  while (child > 0 && (waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
  }
  if (waited == child) result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

bool waitForChild(int pid, int* status, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    pid_t waited = ::waitpid(pid, status, WNOHANG);
    if (waited == pid || (waited < 0 && errno != EINTR)) return waited == pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
  }
  return false;
}

ProcessResult runShell(const std::string& command, const std::string& dir) {
  return runProcess("/bin/sh", {"-c", command}, dir);
}

std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace testsupport
