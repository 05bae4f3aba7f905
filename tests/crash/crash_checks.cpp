/*
 * Decides whether a folder a power cut left still keeps what brax promises, first on the modelled
 * picture and then by a real run. lossIn compares the picture with the expected lists and log in
 * memory; recoveryLoss writes it to disk, runs brax on it and inspects the outcome. nextRunKey
 * tells the caller which states can share one such run. The two loss functions return the first
 * reason they find, or an empty string.
 */
#include "crash_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "support/process_runner.h"
#include "support/scratch_folder.h"

namespace crash {
namespace {

bool startsWith(const std::string& text, const std::string& start) {
  return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

// Slot numbers of the conversions the log's entries record.
std::vector<int> loggedConversions(const std::string& entries) {
  std::vector<int> slots;
  std::size_t at = 0;
  while (at < entries.size()) {
    std::size_t end = entries.find("\r\n", at);
    if (end == std::string::npos) end = entries.size();
    std::string line = entries.substr(at, end - at);
    std::size_t slot = line.find("Datei #");
    // The slot is the one digit after the seven bytes of "Datei #", so this reads slots 1 to 9. A
    // line counts only when it also reports 100.0%.
    if (slot != std::string::npos && slot + 7 < line.size() && line.find(" zu 100.0% bearbeitet.") != std::string::npos)
      slots.push_back(line[slot + 7] - '0');
    // Steps over the CR LF. After a last line without one, this passes the end and the loop stops.
    at = end + 2;
  }
  return slots;
}

// The log's entries after `kept`: whole lines, no NUL.
bool wholeLines(const std::string& entries) {
  // Text that stops between CR and LF is a cut line too, as it does not end with both.
  return entries.find('\0') == std::string::npos && (entries.empty() || entries.ends_with("\r\n"));
}

bool sameFile(const FileData& file, const FileData& wanted) {
  // Compares the bytes behind the pointers, so pictures that hold separate copies of a file can
  // still match.
  return *file.bytes == *wanted.bytes && file.seconds == wanted.seconds && file.nanos == wanted.nanos &&
         file.bits == wanted.bits;
}

std::string looksOf(const FileData& file) {
  char text[128];
  std::snprintf(text, sizeof text, "%zu bytes, time %lld.%09ld, bits %#o (%#x)", file.bytes->size(), file.seconds,
                file.nanos, file.bits, file.bits);
  return text;
}

}  // namespace

std::string lossIn(const Picture& state, const Expectation& expected) {
  for (const ListExpectation& list : expected.lists) {
    const FileData* file = state.fileOf(list.name);
    // Where no list existed before, a missing file is the old state. An input is expected with the
    // same old and whole data, so it has to stay unchanged.
    bool old = list.old.has_value() ? file != nullptr && sameFile(*file, *list.old) : file == nullptr;
    if (!old && !(file != nullptr && sameFile(*file, list.whole)))
      return list.name + " is neither the old list nor the whole new one, with its time and bits (" +
             (file != nullptr ? looksOf(*file) : std::string("missing")) + "; new: " + looksOf(list.whole) + ")";
  }

  std::string log;
  if (!state.bytesOf(kLogName, &log)) return expected.oldLog.has_value() ? "the log is gone" : "";
  const std::string before = expected.oldLog.value_or("");
  if (!startsWith(log, before)) return "the log lost earlier bytes";
  const std::string entries = log.substr(before.size());
  // The new entries must be a beginning of what the recorded run logged. If that was lines A and
  // B, then nothing, A, or A and B pass; B alone or half of B does not.
  if (!wholeLines(entries) || !startsWith(expected.finalLog.substr(before.size()), entries))
    return "a log line is cut or out of order: " + std::to_string(entries.size()) + " bytes after the earlier ones";
  // Reads just the entries after the old log: an earlier run's log may name slot 1 as converted,
  // which says nothing about this run's output.
  for (int slot : loggedConversions(entries)) {
    const std::string& output = expected.slotOutputs[static_cast<std::size_t>(slot - 1)];
    for (const ListExpectation& list : expected.lists) {
      const FileData* file = state.fileOf(output);
      // The old list, accepted above, becomes a loss once the log claims the conversion: the list
      // has to reach the disk before its log line.
      if (list.name == output && !(file != nullptr && sameFile(*file, list.whole)))
        return "the log records slot " + std::to_string(slot) + " converted, but " + output + " is not the new list";
    }
  }
  return "";
}

std::string nextRunKey(const Picture& state, const Expectation& expected) {
  std::string key;
  for (const auto& [name, inode] : state.names) {
    const FileData& file = state.files.at(inode);
    key += name + "\n";
    bool listed = name == kLogName;
    for (const ListExpectation& list : expected.lists) listed = listed || list.name == name;
    // Other files, such as the configuration, add their name alone, so states that differ just in
    // those files' contents get the same key.
    if (listed)
      key += std::to_string(std::hash<std::string>()(*file.bytes)) + " " + std::to_string(file.seconds) + "." +
             std::to_string(file.nanos) + " " + std::to_string(file.bits) + "\n";
  }
  return key;
}

std::string recoveryLoss(const Picture& state, const Expectation& expected, const Side& side) {
  testsupport::ScratchFolder folder("crash-state");
  if (::link(side.brax.c_str(), folder.file(programName(side)).c_str()) != 0)
    return "cannot link brax into a state folder";
  writeInto(folder.path(), state, side);
  std::string errors;
  int status = plainRun(folder.path(), side, &errors);
  if (status != 0) return "the next run ended with " + std::to_string(status) + ": " + errors;
  for (const ListExpectation& list : expected.lists) {
    struct stat info {};
    // The time is compared in whole seconds. The mode is compared under the posix rules alone,
    // where bits holds a mode and not Windows attributes.
    if (testsupport::readWholeFile(folder.file(list.name)) != *list.whole.bytes ||
        ::stat(folder.file(list.name).c_str(), &info) != 0 || info.st_mtim.tv_sec != list.whole.seconds ||
        (side.rules == Rules::posix && (info.st_mode & 07777) != list.whole.bits))
      return "the next run did not leave " + list.name + " converted, with its time and bits";
  }
  std::string crashedLog;
  state.bytesOf(kLogName, &crashedLog);
  const std::string log = testsupport::readWholeFile(folder.file(kLogName));
  if (!startsWith(log, crashedLog) || !wholeLines(log.substr(crashedLog.size())) ||
      log.find("BRAX Ende, ") == std::string::npos)
    return "the next run's log entries are not whole lines after the crashed log";
  // The name starts with a dot, hence ls -a. grep exits with 1 when it counts zero, so the printed
  // count is compared and not the status.
  if (testsupport::runShell("ls -a | grep -ci brax-new", folder.path()).out != "0\n")
    return "the next run left a new list beside an output";
  return "";
}

}  // namespace crash
