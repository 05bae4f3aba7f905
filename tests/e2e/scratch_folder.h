// Scratch folders with a copy of the built brax, and running it there the
// way cron would: no terminal, standard output a pipe.
#pragma once

#include <string>

// A fresh folder under the temporary directory holding a copy of brax.
std::string makeScratchDir();
void removeTree(const std::string& dir);

void writeFile(const std::string& path, const std::string& bytes);
// The whole file; empty when it cannot be read.
std::string readFile(const std::string& path);
void removeFile(const std::string& path);

struct FileTime {
  long long seconds;
  long nanos;
};
FileTime modificationTime(const std::string& path);
void setModificationTime(const std::string& path, long long seconds, long nanos);

struct RunResult {
  int status;          // exit status, or 128 + signal
  std::string output;  // what it wrote on standard output and standard error
};

// Runs `dir`/brax with `dir` as working directory, in a new session (no
// controlling terminal), standard input /dev/null.
RunResult runBrax(const std::string& dir);
