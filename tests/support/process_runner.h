// Runs a program and keeps what it wrote to standard output and standard
// error apart. The interface is the same everywhere; the platform file
// (process_runner_posix.cpp, later process_runner_win32.cpp) implements it.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Where the program's standard output goes.
enum class OutputTarget {
  pipe,      // captured in ProcessResult::out
  terminal,  // a pseudo-terminal in raw mode, captured, bytes untranslated
  file,      // the named file (for instance /dev/full), opened for writing
  closed,    // none at all
};

struct ProcessResult {
  int status = -1;  // the exit status, or 128 + the signal that ended it; -1 when it never ran
  std::string out;  // standard output, when captured
  std::string err;  // standard error (always captured)
};

// No program a test runs may take longer than this: one that does is killed
// with its whole session (status 137, a line on ProcessResult::err), so a
// hung run fails its test instead of hanging it. Generous, for a loaded
// machine: no single run of a test comes near it.
constexpr int kProcessTimeLimitSeconds = 900;

// Runs `exe` (a path; no search) with `args` in `dir` (empty: the current
// folder), in a session of its own, standard input the null device.
ProcessResult runProcess(const std::string& exe, const std::vector<std::string>& args,
                         const std::string& dir = "", OutputTarget target = OutputTarget::pipe,
                         const std::string& outputPath = "");

// Runs `command` through the system shell, the same way as runProcess with
// standard output captured.
ProcessResult runShell(const std::string& command, const std::string& dir = "");

// Waits for the child `pid` to end, at most `seconds`; then it is killed.
// False when it had to be killed; `status` as waitpid gives it.
bool waitForChild(int pid, int* status, int seconds);

// `text` quoted as one word for that shell.
std::string shellQuote(const std::string& text);

}  // namespace testsupport
