#include "e2e_support.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {

namespace {

void sleepMs(long ms) {
  timespec pause{ms / 1000, (ms % 1000) * 1'000'000};
  nanosleep(&pause, nullptr);
}

std::string tmux(const std::string& socket, const std::string& arguments) {
  // A server of our own even when the tests run inside another tmux.
  return "env -u TMUX tmux -f /dev/null -S " + shellQuote(socket) + " " + arguments;
}

}  // namespace

ScratchDir::ScratchDir(const std::string& tag) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/brax-" + tag + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) != nullptr) path_ = name.data();
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

CommandResult runCommand(const std::string& command, const std::string& workDir) {
  CommandResult result;
  int outPipe[2];
  int errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int openPipes = 2;
  while (openPipes > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      ssize_t count = read(fds[i].fd, chunk, sizeof chunk);
      if (count > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --openPipes;
      }
    }
  }
  for (pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child) {
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return result;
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

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string toolPath(const std::string& name) { return std::string(BRAX_TOOLS_DIR) + "/" + name; }
std::string braxPath() { return BRAX_EXE; }

TmuxTerminal::TmuxTerminal(const ScratchDir& scratch, int width, int height)
    : socket_(scratch.file("tmux.sock")),
      statusFile_(scratch.file("tmux.status")),
      folder_(scratch.path()),
      width_(width),
      height_(height) {}

TmuxTerminal::~TmuxTerminal() {
  if (started_) runCommand(tmux(socket_, "kill-server"));
}

int TmuxTerminal::run(const std::string& command, int timeoutSeconds) {
  std::remove(statusFile_.c_str());
  // The pane stays open after the command, so its screen can be read.
  std::string script = "cd " + shellQuote(folder_) + " && { " + command + "\n}; echo $? > " +
                       shellQuote(statusFile_) + "; exec sleep 3600";
  std::string size = " -x " + std::to_string(width_) + " -y " + std::to_string(height_);
  if (started_) {
    runCommand(tmux(socket_, "respawn-pane -k -t brax " + shellQuote(script)));
  } else {
    runCommand(tmux(socket_, "new-session -d -s brax" + size + " " + shellQuote(script)));
    runCommand(tmux(socket_, "set-option -t brax status off"));
    started_ = true;
  }
  for (int waited = 0; access(statusFile_.c_str(), F_OK) != 0; waited += 20) {
    if (waited > timeoutSeconds * 1000) return -1;
    sleepMs(20);
  }
  // The pane's last bytes may still be on their way to tmux: wait until the
  // screen stops changing.
  PaneScreen last = screen();
  for (int still = 0; still < 3;) {
    sleepMs(50);
    PaneScreen now = screen();
    still = now.rows == last.rows && now.cursorColumn == last.cursorColumn && now.cursorRow == last.cursorRow
                ? still + 1
                : 0;
    last = now;
  }
  return std::atoi(readFile(statusFile_).c_str());
}

namespace {
std::vector<std::string> trimmedRows(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  for (std::string row; std::getline(in, row);) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    rows.push_back(row);
  }
  return rows;
}
}  // namespace

std::vector<std::string> TmuxTerminal::rowsWithHistory() const {
  return trimmedRows(runCommand(tmux(socket_, "capture-pane -p -S - -t brax")).out);
}

PaneScreen TmuxTerminal::screen() const {
  PaneScreen pane;
  pane.rows = trimmedRows(runCommand(tmux(socket_, "capture-pane -p -t brax")).out);
  while (static_cast<int>(pane.rows.size()) < height_) pane.rows.emplace_back();
  std::istringstream cursor(
      runCommand(tmux(socket_, "display-message -p -t brax '#{cursor_x} #{cursor_y}'")).out);
  cursor >> pane.cursorColumn >> pane.cursorRow;
  ++pane.cursorColumn;
  ++pane.cursorRow;
  return pane;
}

}  // namespace e2e
