/*
 * Judges one disk state in two ways. lossIn compares the pictured files with the expected bytes
 * and uses the log as a witness: a conversion the log records must have its new output in place.
 * recoveryLoss turns the state into real files, runs brax on them and compares what it leaves.
 * Both return the first loss found as text, or an empty string, and share the checks for earlier
 * bytes and whole log lines.
 */
#include "crash_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // A last line without an ending is still examined; at then passes the end and the loop stops.
    if (end == std::string::npos) end = entries.size();
    std::string line = entries.substr(at, end - at);
    std::size_t slot = line.find("Datei #");
    // The marker is 7 characters long, so slot + 7 is the digit after it: "Datei #3" gives 3. One
    // digit is read, which covers slots 1 to 9.
    if (slot != std::string::npos && slot + 7 < line.size() && line.find(" zu 100.0% bearbeitet.") != std::string::npos)
      slots.push_back(line[slot + 7] - '0');
    at = end + 2;
  }
  return slots;
}

// The log's entries after `kept`: whole lines, no NUL.
bool wholeLines(const std::string& entries) {
  return entries.find('\0') == std::string::npos && (entries.empty() || entries.ends_with("\r\n"));
}

}  // namespace

std::string lossIn(const Picture& state, const Expectation& expected) {
  for (const ListExpectation& list : expected.lists) {
    std::string bytes;
    bool present = state.bytesOf(list.name, &bytes);
    // With no old list, absence is the old state. Inputs are given the same bytes as old and
    // whole, so for them a change is a loss.
    bool old = list.old.has_value() ? present && bytes == *list.old : !present;
    if (!old && !(present && bytes == list.whole))
      return list.name + " is neither the old list nor the whole new one (" +
             (present ? std::to_string(bytes.size()) + " bytes" : std::string("missing")) + ")";
  }

  std::string log;
  if (!state.bytesOf(kLogName, &log)) return expected.oldLog.has_value() ? "the log is gone" : "";
  const std::string before = expected.oldLog.value_or("");
  if (!startsWith(log, before)) return "the log lost earlier bytes";
  // Cutting off the earlier bytes keeps an earlier run's "Datei #1" entry from demanding a new
  // output in this state.
  const std::string entries = log.substr(before.size());
  if (!wholeLines(entries) || !startsWith(expected.finalLog.substr(before.size()), entries))
    return "a log line is cut or out of order: " + std::to_string(entries.size()) + " bytes after the earlier ones";
  for (int slot : loggedConversions(entries)) {
    std::string bytes;
    // Slots count from 1, the vector from 0. The entries have already matched the start of the
    // recorded run's own, so the slot is one that run logged.
    const std::string& output = expected.slotOutputs[static_cast<std::size_t>(slot - 1)];
    for (const ListExpectation& list : expected.lists) {
      if (list.name == output && !(state.bytesOf(output, &bytes) && bytes == list.whole))
        return "the log records slot " + std::to_string(slot) + " converted, but " + output + " is not the new list";
    }
  }
  return "";
}

std::string recoveryLoss(const Picture& state, const Expectation& expected, const std::string& brax) {
  testsupport::ScratchFolder folder("crash-state");
  if (::link(brax.c_str(), folder.file(kProgramName).c_str()) != 0) return "cannot link brax into a state folder";
  for (const auto& [name, inode] : state.names) {
    const FileData& file = state.files.at(inode);
    const std::string path = folder.file(name);
    testsupport::writeWholeFile(path, file.bytes);
    ::chmod(path.c_str(), file.bits);
    if (file.seconds >= 0) {
      // Only the modification time is set, and after the write, which would otherwise replace it.
      struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(file.seconds), file.nanos}};
      ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
  }
  testsupport::ProcessResult run = testsupport::runProcess(std::string("./") + kProgramName, {}, folder.path());
  if (run.status != 0) return "the next run ended with " + std::to_string(run.status) + ": " + run.err;
  for (const ListExpectation& list : expected.lists) {
    // The new list is required here even where lossIn accepts the old one, because this run was
    // left to finish.
    if (testsupport::readWholeFile(folder.file(list.name)) != list.whole)
      return "the next run did not leave " + list.name + " converted";
  }
  std::string crashedLog;
  state.bytesOf(kLogName, &crashedLog);
  const std::string log = testsupport::readWholeFile(folder.file(kLogName));
  if (!startsWith(log, crashedLog) || !wholeLines(log.substr(crashedLog.size())) ||
      log.find("BRAX Ende, ") == std::string::npos)
    return "the next run's log entries are not whole lines after the crashed log";
  // grep -c prints 0 but exits with 1 when nothing matches, so the output is compared and not the
  // status.
  if (testsupport::runShell("ls -a | grep -c brax-new", folder.path()).out != "0\n")
    return "the next run left a new list beside an output";
  return "";
}

}  // namespace crash
