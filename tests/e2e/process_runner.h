// Runs a program with its standard output and standard error kept apart,
// standard output on a pipe, a terminal or a named file.
#pragma once

#include <string>
#include <vector>

enum class OutputTarget { pipe, terminal, file, closed };

struct ProcessRun {
  int status = -1;  // exit status, or 128 + signal
  std::string out;  // standard output (pipe or terminal)
  std::string err;  // standard error
};

// Runs `exe` with `args` in `dir`, in a new session, standard input
// /dev/null. With OutputTarget::file, standard output is `outputPath`
// (for instance /dev/full); with ::terminal it is a pseudo-terminal in raw
// mode, so the bytes arrive untranslated; with ::closed there is none.
ProcessRun runProcess(const std::string& exe, const std::vector<std::string>& args, const std::string& dir,
                      OutputTarget target = OutputTarget::pipe, const std::string& outputPath = "");
