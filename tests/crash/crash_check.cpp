// Explores what a power cut can leave while brax converts and replaces
// lists: each scenario's run is recorded once (the call recorder), then
// after every recorded call the model builds each state the disk can be in
// (crash_volume.h) and checks it (crash_checks.h); with --next
// brax also runs on every state and must convert it. Prints per scenario
// and, last, "crash states: N checked, M lost"; exits 1 when M > 0.
//
//   crash_check BRAX RECORDER [--short] [--next]
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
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
using crash::ListSlot;
using crash::Picture;
using crash::Scenario;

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

std::vector<Scenario> scenarios() {
  // The first list is long enough to be handed over in several writes.
  const std::vector<ListSlot> three = {{"IN1.LST", "OUT1.LST", list(1, 4000), true},
                                       {"IN2.LST", "OUT2.LST", list(2, 60), false},
                                       {"IN3.LST", "OUT3.LST", list(3, 40), true}};
  return {
      {"one list, a new output, a new log", {{"IN1.LST", "OUT1.LST", list(1, 40), false}}, false, 0},
      {"one list replaced, a log with earlier entries", {{"IN1.LST", "OUT1.LST", list(1, 40), true}}, true, 0},
      {"three lists, new and replaced, a log with earlier entries", three, true, 0},
      {"three lists, stopped while the second is written", three, true, 2},
      {"one long list replaced, handed over in 64 KiB writes", {{"IN1.LST", "OUT1.LST", list(1, 12000), true}}, true, 0},
      {"one long list, a new output", {{"IN1.LST", "OUT1.LST", list(1, 12000), false}}, true, 0},
      {"nine lists, new and replaced", nine(), true, 0},
      {"nine lists, stopped while the sixth is written", nine(), true, 6},
      // A name this long makes the log entry longer than 256 bytes.
      {"one list under a long name", {{std::string(200, 'L') + ".LST", "OUT1.LST", list(1, 40), true}}, true, 0},
  };
}

std::uint64_t fingerprint(const Picture& picture) {
  std::uint64_t hash = 1469598103934665603ULL;
  auto mix = [&hash](const std::string& bytes) {
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ULL;
    hash = (hash ^ 0xff) * 1099511628211ULL;
  };
  for (const auto& [name, inode] : picture.names) {
    const crash::FileData& file = picture.files.at(inode);
    mix(name);
    mix(file.bytes);
    mix(std::to_string(file.seconds) + "." + std::to_string(file.nanos) + "/" + std::to_string(file.bits));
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
  std::map<std::string, std::string> after;
  int status = -1;
};

bool record(const Scenario& scenario, const std::string& brax, const std::string& recorder, long stopAt,
            Recorded* run, std::string* problem) {
  testsupport::ScratchFolder folder("crash");
  const std::string path = resolved(folder.path());
  if (!crash::layOut(path, scenario, brax)) {
    *problem = "cannot link brax into " + path;
    return false;
  }
  run->before = crash::volumeOf(path);
  run->status = crash::recordRun(path, recorder, path + ".trace", stopAt, &run->calls, problem);
  run->after = crash::filesIn(path);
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

Expectation expectationOf(const Scenario& scenario, const Recorded& clean, const Recorded& run) {
  Expectation expected;
  std::string bytes;
  for (const ListSlot& slot : scenario.slots) {
    expected.lists.push_back({slot.input, slot.list, slot.list});
    crash::ListExpectation output{slot.output, std::nullopt, clean.after.at(slot.output)};
    if (run.before.durable.bytesOf(slot.output, &bytes)) output.old = bytes;
    expected.lists.push_back(output);
    expected.slotOutputs.push_back(slot.output);
  }
  if (run.before.durable.bytesOf(crash::kLogName, &bytes)) expected.oldLog = bytes;
  expected.finalLog = run.after.at(crash::kLogName);
  return expected;
}

Counts explore(const Scenario& scenario, const std::string& brax, const std::string& recorder, bool next) {
  Counts counts;
  std::string problem;
  Recorded clean;
  Recorded run;
  bool recorded = record(scenario, brax, recorder, 0, &clean, &problem);
  if (recorded && scenario.stopIn > 0) {
    long stopAt = stopPoint(clean.calls, scenario.stopIn);
    recorded = stopAt > 0 && record(scenario, brax, recorder, stopAt, &run, &problem);
    if (recorded && run.status != 143) problem = "the stopped run ended with " + std::to_string(run.status);
  } else {
    run = clean;
    if (recorded && run.status != 0) problem = "the run ended with " + std::to_string(run.status);
  }
  if (!recorded || !problem.empty()) {
    std::printf("%s: cannot record: %s\n", scenario.name.c_str(), problem.c_str());
    counts.lost = 1;
    return counts;
  }

  const Expectation expected = expectationOf(scenario, clean, run);
  crash::Volume volume = run.before;
  std::set<std::uint64_t> seen;
  int shown = 0;
  for (std::size_t taken = 0; taken <= run.calls.size(); ++taken) {
    if (taken > 0 && !crash::take(volume, run.calls[taken - 1], &problem)) {
      std::printf("%s: %s\n", scenario.name.c_str(), problem.c_str());
      ++counts.lost;
      return counts;
    }
    for (const crash::CrashState& state : crash::statesNow(volume)) {
      if (!seen.insert(fingerprint(state.picture)).second) continue;
      ++counts.checked;
      std::string loss = crash::lossIn(state.picture, expected);
      if (loss.empty() && next) loss = crash::recoveryLoss(state.picture, expected, brax);
      if (loss.empty()) continue;
      ++counts.lost;
      if (++shown <= (std::getenv("CRASH_SHOW_ALL") ? 100000 : 5))
        std::printf("  lost after call %zu (%s), %s: %s\n", taken, taken > 0 ? run.calls[taken - 1].kind.c_str() : "none",
                    state.how.c_str(), loss.c_str());
    }
  }
  // The model must end where the real run ended.
  std::map<std::string, std::string> modelled;
  for (const auto& [name, inode] : volume.current.names) modelled[name] = volume.current.files.at(inode).bytes;
  if (modelled != run.after) {
    std::printf("%s: the model's picture differs from the folder the run left\n", scenario.name.c_str());
    ++counts.lost;
  }
  std::printf("%s: %zu calls, %ld states, %ld lost\n", scenario.name.c_str(), run.calls.size(), counts.checked,
              counts.lost);
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: crash_check BRAX RECORDER [--short] [--next]\n");
    return 2;
  }
  bool shortForm = false;
  bool next = false;
  for (int at = 3; at < argc; ++at) {
    shortForm = shortForm || std::strcmp(argv[at], "--short") == 0;
    next = next || std::strcmp(argv[at], "--next") == 0;
  }
  // brax is linked into every state's folder: a copy on the scratch file system.
  testsupport::ScratchFolder programs("crash-brax");
  const std::string brax = programs.file(crash::kProgramName);
  testsupport::writeWholeFile(brax, testsupport::readWholeFile(argv[1]));
  ::chmod(brax.c_str(), 0755);
  const std::string recorder = resolved(argv[2]);

  Counts total;
  std::vector<Scenario> all = scenarios();
  for (std::size_t at = 0; at < all.size(); ++at) {
    if (shortForm && at >= 4 && at <= 7) continue;  // the short form leaves out the longest runs
    Counts counts = explore(all[at], brax, recorder, next);
    total.checked += counts.checked;
    total.lost += counts.lost;
  }
  std::printf("crash states: %ld checked, %ld lost\n", total.checked, total.lost);
  return total.lost == 0 ? 0 : 1;
}
