// A scenario's folder laid out, its files read into the model, and brax
// run in it with the call recorder preloaded.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "crash_trace.h"
#include "crash_volume.h"

namespace crash {

struct ListSlot {
  std::string input;   // the 3D list's name in the folder
  std::string output;  // the 4D list's name
  std::string list;    // the 3D list
  bool oldOutput;      // an earlier run's output is there, dated long before
};

struct Scenario {
  std::string name;
  std::vector<ListSlot> slots;  // slots 1, 2, ...
  bool earlierLog;              // the log holds an earlier run's entries
  int stopIn;                   // SIGTERM once this new list is being written (0: none)
};

constexpr char kLogName[] = "BRAX.LOG";
constexpr char kProgramName[] = "brax";

// Fills `folder` (an empty, resolved path) with BRAX.CFG, the lists and the
// log; brax itself is linked in from `brax`. False when it cannot be.
bool layOut(const std::string& folder, const Scenario& scenario, const std::string& brax);

// The files of `folder` as the model's picture, all of them durable; brax
// itself is left out.
Volume volumeOf(const std::string& folder);

// Runs brax in `folder` with the recorder, stopping it after `stopAt`
// recorded calls (0: never), and reads the trace. The exit status, or -1
// with `problem` said.
int recordRun(const std::string& folder, const std::string& recorder, const std::string& traceFile, long stopAt,
              std::vector<Call>* calls, std::string* problem);

// The bytes of every file in `folder` (brax left out), by name.
std::map<std::string, std::string> filesIn(const std::string& folder);

}  // namespace crash
