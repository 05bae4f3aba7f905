// A scratch folder holding a copy of the built brax, and running it there
// the way cron would: no terminal, standard output a pipe.
#pragma once

#include <string>

#include "support/process_runner.h"
#include "support/scratch_folder.h"

// brax finds BRAX.CFG beside its own executable, so every test folder gets
// a copy of it.
class BraxFolder : public testsupport::ScratchFolder {
 public:
  BraxFolder();
  // Runs ./brax in the folder; the runner gives it a session of its own,
  // so it has no terminal.
  testsupport::ProcessResult run() const;
};

struct FileTime {
  long long seconds;
  long nanos;
};
FileTime modificationTime(const std::string& path);
void setModificationTime(const std::string& path, long long seconds, long nanos);
