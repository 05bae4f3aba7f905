// A scratch folder holding a copy of the built brax, and running it there
// the way cron would: no terminal, standard output a pipe.
#pragma once

#include <string>

#include "e2e_support.h"

// brax finds BRAX.CFG beside its own executable, so every test folder gets
// a copy of it.
class BraxFolder : public e2e::ScratchDir {
 public:
  BraxFolder();
  // Runs ./brax in the folder in a session of its own (no terminal).
  e2e::CommandResult run() const;
};

struct FileTime {
  long long seconds;
  long nanos;
};
FileTime modificationTime(const std::string& path);
void setModificationTime(const std::string& path, long long seconds, long nanos);
