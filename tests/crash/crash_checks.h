// What a state a power cut leaves must keep: every list the old one or the
// whole new one, with its time and bits (on Windows its attributes), every
// conversion the log records in place, the log's earlier bytes and no cut
// line; and the next run must convert it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "crash_run.h"
#include "crash_volume.h"

namespace crash {

struct ListExpectation {
  std::string name;
  std::optional<FileData> old;  // none: there was no such list
  FileData whole;               // what a complete run leaves
};

struct Expectation {
  std::vector<ListExpectation> lists;        // inputs and outputs
  std::vector<std::string> slotOutputs;      // slot 1, 2, ... : its output's name
  std::optional<std::string> oldLog;         // the log before the run
  std::string finalLog;                      // the log the recorded run left
};

// Why the state loses, or "" when it keeps every promise.
std::string lossIn(const Picture& state, const Expectation& expected);

// What the next run's outcome can depend on: the names, the lists' bytes,
// times and bits, the log; not the bytes of a new list left beside an
// output, which the next run removes unread. States that agree here need
// one next run between them.
std::string nextRunKey(const Picture& state, const Expectation& expected);

// Writes the state into a fresh folder beside the side's brax, runs brax
// there, and says why the run did not convert every list (or "").
std::string recoveryLoss(const Picture& state, const Expectation& expected, const Side& side);

}  // namespace crash
