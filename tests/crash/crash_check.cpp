// Explores what a power cut can leave while brax converts and replaces
// lists, on Linux and on Windows (brax.exe under Wine): each scenario's run
// is recorded once (the call recorder), then after every recorded call the
// model builds each state the disk can be in (crash_volume.h) under that
// side's rules and checks it (crash_checks.h); with --next brax also runs
// on every state that could end differently and must convert it. Prints per
// scenario and, last, "crash states: N checked, M lost" over both sides;
// exits 1 when M > 0.
//
//   crash_check [--short] [--next] [--linux BRAX RECORDER.so]
//               [--windows WINE BRAX.EXE BRAX_RECORD.EXE]
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "crash/crash_checks.h"
#include "crash/crash_run.h"
#include "crash/crash_volume.h"
#include "support/scratch_folder.h"

namespace {

using crash::Call;
using crash::Expectation;
using crash::FileData;
using crash::ListSlot;
using crash::Picture;
using crash::Scenario;
using crash::Side;

// A 3D list of one boss and its points.
std::string list(int boss, int points) {
  std::string text = ";A list of boss " + std::to_string(boss) + "\r\nZone,2,Europe,Bonn,K,-Unpublished-,300,\r\n";
  text += "Host,9" + std::to_string(boss) + ",2:24/" + std::to_string(boss) + ",Bonn,B,-Unpublished-,300,\r\n";
  for (int point = 1; point <= points; ++point)
    text += "," + std::to_string(point) + ",Point_" + std::to_string(point) + ",Bonn,Sysop,-Unpublished-,300,\r\n";
  return text + "\x1A";
}

std::vector<ListSlot> nine() {
  std::vector<ListSlot> slots;
  for (int slot = 1; slot <= 9; ++slot) {
    const std::string number = std::to_string(slot);
    slots.push_back({"IN" + number + ".LST", "OUT" + number + ".LST", list(slot, 10 * slot), slot % 2 == 1});
  }
  return slots;
}

// The first `shortCount` make the short form; Windows leaves out the longer
// list (23 writes before its sync), which tries random subsets on Linux.
struct Scenarios {
  std::vector<Scenario> all;
  std::size_t shortCount;
};

Scenarios scenariosOf(crash::Rules rules) {
  // The first list is long enough to be handed over in several writes.
  const std::vector<ListSlot> three = {{"IN1.LST", "OUT1.LST", list(1, 4000), true},
                                       {"IN2.LST", "OUT2.LST", list(2, 60), false},
                                       {"IN3.LST", "OUT3.LST", list(3, 40), true}};
  Scenarios scenarios{{
                          {"one list, a new output, a new log", {{"IN1.LST", "OUT1.LST", list(1, 40), false}}, false, 0},
                          {"one list replaced, a log with earlier entries",
                           {{"IN1.LST", "OUT1.LST", list(1, 40), true}}, true, 0},
                          {"three lists, new and replaced, a log with earlier entries", three, true, 0},
                          {"three lists, stopped while the second is written", three, true, 2},
                          // A name this long makes the log entry longer than 256 bytes.
                          {"one list under a long name",
                           {{std::string(200, 'L') + ".LST", "OUT1.LST", list(1, 40), true}}, true, 0},
                          {"one long list replaced, handed over in 64 KiB writes",
                           {{"IN1.LST", "OUT1.LST", list(1, 12000), true}}, true, 0},
                          {"nine lists, new and replaced", nine(), true, 0},
                          {"nine lists, stopped while the sixth is written", nine(), true, 6},
                      },
                      5};
  if (rules == crash::Rules::posix)
    scenarios.all.push_back(
        {"one longer list, a new output", {{"IN1.LST", "OUT1.LST", list(1, 24000), false}}, true, 0});
  return scenarios;
}

std::uint64_t fingerprint(const Picture& picture) {
  std::uint64_t hash = 1469598103934665603ULL;
  auto mix = [&hash](std::uint64_t value) { hash = (hash ^ value) * 1099511628211ULL; };
  for (const auto& [name, inode] : picture.names) {
    const FileData& file = picture.files.at(inode);
    mix(std::hash<std::string>()(name));
    mix(std::hash<std::string>()(*file.bytes));
    mix(static_cast<std::uint64_t>(file.seconds));
    mix(static_cast<std::uint64_t>(file.nanos) << 20 ^ file.bits);
  }
  return hash;
}

std::string resolved(const std::string& path) {
  char whole[PATH_MAX];
  return ::realpath(path.c_str(), whole) != nullptr ? std::string(whole) : path;
}

struct Counts {
  long checked = 0;
  long lost = 0;
};

// One recorded run of the scenario in a fresh folder: its calls, and the
// folder's files before and after.
struct Recorded {
  crash::Volume before;
  std::vector<Call> calls;
  Picture after;
  int status = -1;
};

bool record(const Scenario& scenario, const Side& side, long stopAt, Recorded* run, std::string* problem) {
  testsupport::ScratchFolder folder("crash");
  const std::string path = resolved(folder.path());
  if (!crash::layOut(path, scenario, side)) {
    *problem = "cannot link the programs into " + path;
    return false;
  }
  run->before = crash::volumeOf(path, side);
  run->status = crash::recordRun(path, side, path + ".trace", stopAt, &run->calls, problem);
  run->after = crash::volumeOf(path, side).current;
  std::remove((path + ".trace").c_str());
  std::remove((path + ".trace.data").c_str());
  return run->status >= 0;
}

// The recorded line after which the stop comes: the first write into the
// `list`-th new list.
long stopPoint(const std::vector<Call>& calls, int list) {
  int creates = 0;
  crash::Inode second = 0;
  for (std::size_t at = 0; at < calls.size(); ++at) {
    if (calls[at].kind == "create" && calls[at].name.find(".brax-new-") != std::string::npos && ++creates == list)
      second = calls[at].inode;
    if (second != 0 && calls[at].kind == "write" && calls[at].inode == second) return static_cast<long>(at + 1);
  }
  return 0;
}

// What each list must be, from the folder before the run and after the
// clean one; "" or why the clean run itself broke a promise: an output
// carries its input's time (as a 2-second step: at most 2 seconds apart) and
// the old list's bits.
std::string expectationOf(const Scenario& scenario, const Recorded& clean, const Recorded& run,
                          Expectation* expected) {
  std::string broken;
  const Picture& before = run.before.durable;
  for (const ListSlot& slot : scenario.slots) {
    const FileData* input = before.fileOf(slot.input);
    const FileData* whole = clean.after.fileOf(slot.output);
    if (input == nullptr || whole == nullptr) return "the clean run left no " + slot.output;
    expected->lists.push_back({slot.input, *input, *input});
    crash::ListExpectation output{slot.output, std::nullopt, *whole};
    if (const FileData* old = before.fileOf(slot.output)) {
      output.old = *old;
      if (whole->bits != old->bits) broken = slot.output + " did not take the old list's bits";
    }
    if (std::llabs(whole->seconds - input->seconds) > 2) broken = slot.output + " does not carry its input's time";
    expected->lists.push_back(output);
    expected->slotOutputs.push_back(slot.output);
  }
  std::string bytes;
  if (before.bytesOf(crash::kLogName, &bytes)) expected->oldLog = bytes;
  if (!run.after.bytesOf(crash::kLogName, &expected->finalLog)) return "the run left no log";
  return broken;
}

bool sameLooks(const Picture& modelled, const Picture& real) {
  if (modelled.names.size() != real.names.size()) return false;
  for (const auto& [name, inode] : modelled.names) {
    const FileData* mine = modelled.fileOf(name);
    const FileData* theirs = real.fileOf(name);
    if (theirs == nullptr || *mine->bytes != *theirs->bytes || mine->bits != theirs->bits) return false;
    if (mine->seconds >= 0 && (mine->seconds != theirs->seconds || mine->nanos != theirs->nanos)) return false;
  }
  return true;
}

Counts explore(const Scenario& scenario, const Side& side, bool next) {
  Counts counts;
  std::string problem;
  Recorded clean;
  Recorded run;
  bool recorded = record(scenario, side, 0, &clean, &problem);
  if (recorded && scenario.stopIn > 0) {
    long stopAt = stopPoint(clean.calls, scenario.stopIn);
    recorded = stopAt > 0 && record(scenario, side, stopAt, &run, &problem);
    if (recorded && run.status != crash::stoppedStatus(side))
      problem = "the stopped run ended with " + std::to_string(run.status);
  } else {
    run = clean;
    if (recorded && run.status != 0) problem = "the run ended with " + std::to_string(run.status);
  }
  Expectation expected;
  if (recorded && problem.empty()) problem = expectationOf(scenario, clean, run, &expected);
  if (!recorded || !problem.empty()) {
    std::printf("%s, %s: cannot record: %s\n", side.name().c_str(), scenario.name.c_str(), problem.c_str());
    counts.lost = 1;
    return counts;
  }

  crash::Volume volume = run.before;
  std::set<std::uint64_t> seen;
  std::set<std::string> nextRuns;
  std::mt19937_64 random(20270102);
  crash::Tried tried;
  int shown = 0;
  for (std::size_t taken = 0; taken <= run.calls.size(); ++taken) {
    if (taken > 0 && !crash::take(volume, run.calls[taken - 1], &problem)) {
      std::printf("%s, %s: %s\n", side.name().c_str(), scenario.name.c_str(), problem.c_str());
      ++counts.lost;
      return counts;
    }
    for (const crash::CrashState& state : crash::statesNow(volume, random, &tried)) {
      if (!seen.insert(fingerprint(state.picture)).second) continue;
      ++counts.checked;
      std::string loss = crash::lossIn(state.picture, expected);
      if (loss.empty() && next && nextRuns.insert(crash::nextRunKey(state.picture, expected)).second)
        loss = crash::recoveryLoss(state.picture, expected, side);
      if (loss.empty()) continue;
      ++counts.lost;
      if (++shown <= (std::getenv("CRASH_SHOW_ALL") ? 100000 : 5))
        std::printf("  lost after call %zu (%s), %s: %s\n", taken, taken > 0 ? run.calls[taken - 1].kind.c_str() : "none",
                    state.how.c_str(), loss.c_str());
    }
  }
  // The model must end where the real run ended: a call the recorder missed
  // shows here.
  if (!sameLooks(volume.current, run.after)) {
    std::printf("%s, %s: the model's picture differs from the folder the run left\n", side.name().c_str(),
                scenario.name.c_str());
    ++counts.lost;
  }
  std::printf("%s, %s: %zu calls, %ld states (%ld cuts with every subset, %ld subsets at random), %zu next runs, "
              "%ld lost\n",
              side.name().c_str(), scenario.name.c_str(), run.calls.size(), counts.checked, tried.everySubset,
              tried.randomSubsets, next ? nextRuns.size() : 0, counts.lost);
  std::fflush(stdout);
  return counts;
}

// A copy of `path` in `folder`, so it can be linked into every state's folder.
std::string copied(const std::string& path, const testsupport::ScratchFolder& folder, const std::string& name) {
  const std::string copy = folder.file(name);
  testsupport::writeWholeFile(copy, testsupport::readWholeFile(path));
  ::chmod(copy.c_str(), 0755);
  return copy;
}

}  // namespace

int main(int argc, char** argv) {
  bool shortForm = false;
  bool next = false;
  std::vector<Side> sides;
  testsupport::ScratchFolder programs("crash-programs");
  for (int at = 1; at < argc; ++at) {
    if (std::strcmp(argv[at], "--short") == 0) {
      shortForm = true;
    } else if (std::strcmp(argv[at], "--next") == 0) {
      next = true;
    } else if (std::strcmp(argv[at], "--linux") == 0 && at + 2 < argc) {
      Side side;
      side.brax = copied(argv[at + 1], programs, "brax");
      side.recorder = resolved(argv[at + 2]);
      sides.push_back(side);
      at += 2;
    } else if (std::strcmp(argv[at], "--windows") == 0 && at + 3 < argc) {
      Side side;
      side.rules = crash::Rules::windows;
      side.wine = argv[at + 1];
      side.brax = copied(argv[at + 2], programs, "brax.exe");
      side.recorder = copied(argv[at + 3], programs, "brax_record.exe");
      sides.push_back(side);
      at += 3;
    } else {
      sides.clear();
      break;
    }
  }
  if (sides.empty()) {
    std::fprintf(stderr,
                 "usage: crash_check [--short] [--next] [--linux BRAX RECORDER.so] "
                 "[--windows WINE BRAX.EXE BRAX_RECORD.EXE]\n");
    return 2;
  }

  Counts total;
  for (const Side& side : sides) {
    Scenarios scenarios = scenariosOf(side.rules);
    std::size_t count = shortForm ? scenarios.shortCount : scenarios.all.size();
    for (std::size_t at = 0; at < count; ++at) {
      Counts counts = explore(scenarios.all[at], side, next);
      total.checked += counts.checked;
      total.lost += counts.lost;
    }
  }
  std::printf("crash states: %ld checked, %ld lost\n", total.checked, total.lost);
  return total.lost == 0 ? 0 : 1;
}
