// A scenario's folder laid out, its files read into the model, and brax
// run in it with the call recorder: on Linux preloaded into brax, on
// Windows linked into brax_record.exe and run under Wine.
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
  bool oldOutput;      // an earlier run's output is there, dated long before, with looks of its own
};

struct Scenario {
  std::string name;
  std::vector<ListSlot> slots;  // slots 1, 2, ...
  bool earlierLog;              // the log holds an earlier run's entries
  int stopIn;                   // a stop once this new list is being written (0: none)
};

// The programs of one side.
struct Side {
  Rules rules = Rules::posix;
  std::string brax;      // the program a sysop runs (brax, brax.exe), a copy on the scratch file system
  std::string recorder;  // Linux: the preloaded library; Windows: brax_record.exe, a copy beside brax.exe
  std::string wine;      // Windows: the loader
  std::string name() const { return rules == Rules::posix ? "Linux" : "Windows"; }
};

constexpr char kLogName[] = "BRAX.LOG";

// The program's name in a folder.
std::string programName(const Side& side);

// Fills `folder` (an empty, resolved path) with BRAX.CFG, the lists and the
// log; the side's programs are linked in. False when they cannot be.
bool layOut(const std::string& folder, const Scenario& scenario, const Side& side);

// The files of `folder` as the model's picture, all of them durable; the
// programs are left out. On Windows the bits are the attributes: Wine keeps
// hidden and system in the "user.DOSATTRIB" attribute, read-only in the
// write bits, and shows every file as to be archived.
Volume volumeOf(const std::string& folder, const Side& side);

// Writes `picture` into `folder` as the side's programs will read it.
void writeInto(const std::string& folder, const Picture& picture, const Side& side);

// Runs the side's brax in `folder` with the recorder, stopping it after
// `stopAt` recorded calls (0: never), and reads the trace. The exit status,
// or -1 with `problem` said.
int recordRun(const std::string& folder, const Side& side, const std::string& traceFile, long stopAt,
              std::vector<Call>* calls, std::string* problem);

// Runs the side's brax in `folder`, as a sysop would. The exit status; the
// error output in `problem`.
int plainRun(const std::string& folder, const Side& side, std::string* problem);

// The status of a run a stop ended.
int stoppedStatus(const Side& side);

}  // namespace crash
