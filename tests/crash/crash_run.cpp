/*
 * Moves scenarios and modelled pictures between memory and real folders, and runs brax there,
 * directly on Linux or through Wine. For a recording, layOut fills the folder, volumeOf reads it,
 * recordRun runs brax under the recorder, and volumeOf reads the result. To try a crashed state,
 * writeInto puts a picture on disk and plainRun starts brax without the recorder. The folder is
 * all that these steps share, so their order matters.
 */
#include "crash_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/process_runner.h"
#include "support/scratch_folder.h"

namespace crash {
namespace {

constexpr char kRecorderExe[] = "brax_record.exe";
// The extended attribute in which Wine keeps a file's DOS attributes as hexadecimal text; it is
// read and written here directly, without Wine.
constexpr char kDosAttributes[] = "user.DOSATTRIB";
constexpr unsigned kReadOnly = 0x1;
constexpr unsigned kHiddenAndSystem = 0x6;
constexpr unsigned kArchive = 0x20;

// Keeps the linked programs out of the pictures, which hold just the files brax works on.
bool isProgram(const std::string& name) { return name == "brax" || name == "brax.exe" || name == kRecorderExe; }

std::string config(const Scenario& scenario) {
  std::string text;
  // Slots are numbered from 1, as in the log: the first list becomes NODELIST3D_1, and its log
  // line says "Datei #1".
  for (std::size_t at = 0; at < scenario.slots.size(); ++at) {
    const std::string number = std::to_string(at + 1);
    text += "NODELIST3D_" + number + " " + scenario.slots[at].input + "\r\n";
    text += "NODELIST4D_" + number + " " + scenario.slots[at].output + "\r\n";
    text += "ZONE_" + number + " 2\r\n";
  }
  return text + "LOGFILE " + kLogName + "\r\n";
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = ::readdir(listing)) {
    std::string name = entry->d_name;
    if (name != "." && name != ".." && !isProgram(name)) names.push_back(name);
  }
  ::closedir(listing);
  return names;
}

// The attributes Wine shows for the file at `path`.
unsigned windowsAttributes(const std::string& path, const struct stat& info) {
  // getxattr adds no NUL, so the buffer starts zeroed and one byte is held back to end the text
  // for strtoul. A file without the attribute counts as 0.
  char text[32] = {};
  ssize_t length = ::getxattr(path.c_str(), kDosAttributes, text, sizeof text - 1);
  unsigned stored = length > 0 ? static_cast<unsigned>(std::strtoul(text, nullptr, 16)) : 0;
  // Read-only comes from the missing write permission, not from the stored text, and archive is
  // always set. A writable file with "0x2" gives 0x22; a 0444 file without the attribute gives
  // 0x21.
  return (stored & kHiddenAndSystem) | kArchive | ((info.st_mode & 0222) == 0 ? kReadOnly : 0);
}

std::string windowsPath(const std::string& path) {
  // Wine shows the Unix root as drive Z:, so /tmp/run becomes Z:\tmp\run.
  std::string text = "Z:" + path;
  for (char& c : text) c = c == '/' ? '\\' : c;
  return text;
}

// A Windows program under Wine on a pseudo-terminal (brax.exe wants a
// console), its exit status echoed last.
std::string wineCommand(const Side& side, const std::string& environment, const std::string& program) {
  using testsupport::shellQuote;
  const std::string inner = environment + " exec " + shellQuote(side.wine) + " " + program;
  // inner is quoted again because script takes it as one argument. Its -e option passes the
  // program's status on, and with other output discarded, the echoed number is all that statusOf
  // gets. A hung run is ended after 120 seconds, and killed 5 seconds later if it is still there.
  return "timeout -k 5 120 script -qec " + shellQuote(inner) + " /dev/null >/dev/null 2>&1; echo $?";
}

// Wine's console now and then gives a run none (status 1 before brax did
// anything); such a run is made again.
int statusOf(const testsupport::ProcessResult& run) {
  // The search starts before the final newline, so it finds the start of the last line: "0\n"
  // gives 0 and "text\n58\n" gives 58. No output at all gives -1.
  return run.out.empty() ? -1 : std::atoi(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1).c_str());
}

}  // namespace

std::string programName(const Side& side) { return side.rules == Rules::posix ? "brax" : "brax.exe"; }

bool layOut(const std::string& folder, const Scenario& scenario, const Side& side) {
  // A hard link saves copying the program for each folder, but needs both on one file system.
  if (::link(side.brax.c_str(), (folder + "/" + programName(side)).c_str()) != 0) return false;
  if (side.rules == Rules::windows &&
      ::link(side.recorder.c_str(), (folder + "/" + kRecorderExe).c_str()) != 0)
    return false;
  testsupport::writeWholeFile(folder + "/BRAX.CFG", config(scenario));
  for (const ListSlot& slot : scenario.slots) {
    // One time for every recorded run of the scenario, so that its clean
    // run and its stopped one give the new list the same.
    const std::string input = folder + "/" + slot.input;
    // The list is written before its time is set, since writing would set the time to now.
    testsupport::writeWholeFile(input, slot.list);
    struct timespec inputTimes[2] = {{0, UTIME_OMIT}, {1591012800, 0}};  // June 2020
    ::utimensat(AT_FDCWD, input.c_str(), inputTimes, 0);
    if (slot.oldOutput) {
      const std::string output = folder + "/" + slot.output;
      testsupport::writeWholeFile(output, "Boss,2:24/99\r\n,1,An_old_point,Bonn,Sysop,-Unpublished-,300,\r\n\x1A");
      // Looks a new file would not get: the new list must take them over.
      if (side.rules == Rules::posix) {
        ::chmod(output.c_str(), 0640);
      } else {
        ::setxattr(output.c_str(), kDosAttributes, "0x2", 3, 0);  // hidden
      }
      struct timespec times[2] = {{0, UTIME_OMIT}, {315532800, 0}};  // 1980, before every input
      ::utimensat(AT_FDCWD, output.c_str(), times, 0);
    }
  }
  if (scenario.earlierLog) {
    testsupport::writeWholeFile(folder + "/" + kLogName,
                                "\r\n> 01 Jan 00:00:00 BRAX Start, an earlier run\r\n"
                                "* 01 Jan 00:00:01 BRAX Datei #1 OLD.LST zu 100.0% bearbeitet.\r\n");
  }
  return true;
}

Volume volumeOf(const std::string& folder, const Side& side) {
  Volume volume;
  volume.rules = side.rules;
  struct stat info {};
  ::stat(folder.c_str(), &info);
  volume.folder = info.st_ino;
  for (const std::string& name : namesIn(folder)) {
    const std::string path = folder + "/" + name;
    // lstat does not follow symbolic links, so a link is skipped like a folder.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    FileData file;
    file.bytes = std::make_shared<const std::string>(testsupport::readWholeFile(path));
    file.seconds = info.st_mtim.tv_sec;
    file.nanos = info.st_mtim.tv_nsec;
    file.bits = side.rules == Rules::posix ? info.st_mode & 07777 : windowsAttributes(path, info);
    // Names lead to inode numbers and those to the data, so two names of one file share an entry,
    // and a recorded call can find its file by inode.
    volume.durable.names[name] = info.st_ino;
    volume.durable.files[info.st_ino] = file;
  }
  // Before the run nothing is pending: what programs see and what a power cut would leave are the
  // same.
  volume.current = volume.durable;
  return volume;
}

void writeInto(const std::string& folder, const Picture& picture, const Side& side) {
  for (const auto& [name, inode] : picture.names) {
    const FileData& file = picture.files.at(inode);
    const std::string path = folder + "/" + name;
    // The bytes go first: a read-only mode would block the write, and writing would undo the time
    // set last.
    testsupport::writeWholeFile(path, *file.bytes);
    if (side.rules == Rules::posix) {
      ::chmod(path.c_str(), file.bits);
    } else {
      char text[16];
      int length = std::snprintf(text, sizeof text, "0x%x", file.bits & kHiddenAndSystem);
      // Has to come before the chmod below, as setting a user attribute needs write permission.
      // Archive is not stored, because windowsAttributes adds it on reading: 0x22 is written as
      // "0x2".
      if ((file.bits & kHiddenAndSystem) != 0) ::setxattr(path.c_str(), kDosAttributes, text, length, 0);
      if ((file.bits & kReadOnly) != 0) ::chmod(path.c_str(), 0444);
    }
    // A negative time means the model does not know it; the file then keeps the time of this
    // write.
    if (file.seconds >= 0) {
      struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(file.seconds), file.nanos}};
      ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
  }
}

int recordRun(const std::string& folder, const Side& side, const std::string& traceFile, long stopAt,
              std::vector<Call>* calls, std::string* problem) {
  using testsupport::shellQuote;
  testsupport::ProcessResult run;
  // Each attempt first removes the trace files, so calls of a failed attempt cannot mix with the
  // next. Linux leaves after one attempt; Wine repeats on status 1, and a third 1 is returned as
  // it is.
  for (int attempt = 0; attempt < 3; ++attempt) {
    ::unlink(traceFile.c_str());
    ::unlink((traceFile + ".data").c_str());
    if (side.rules == Rules::posix) {
      // A sanitizer build's runtime wants to come first; the recorder is
      // preloaded before it.
      std::string command = "LD_PRELOAD=" + shellQuote(side.recorder) + " ASAN_OPTIONS=verify_asan_link_order=0" +
                            " BRAX_RECORD=" + shellQuote(traceFile) + " BRAX_RECORD_ROOT=" + shellQuote(folder) +
                            " BRAX_RECORD_STOP_AT=" + std::to_string(stopAt) + " ./brax >/dev/null 2>&1; echo $?";
      run = testsupport::runShell(command, folder);
      break;
    }
    const std::string environment = "BRAX_RECORD=" + shellQuote(windowsPath(traceFile)) +
                                    " BRAX_RECORD_ROOT=" + shellQuote(windowsPath(folder)) +
                                    " BRAX_RECORD_STOP_AT=" + std::to_string(stopAt);
    run = testsupport::runShell(wineCommand(side, environment, kRecorderExe), folder);
    if (statusOf(run) != 1) break;
  }
  // This status is the shell's, which is 0 whatever brax returned, because echo comes last. brax's
  // own status is in the output.
  if (run.status != 0 || run.out.empty()) {
    *problem = "the recorded run did not run: " + run.err;
    return -1;
  }
  if (!readTrace(traceFile, calls, problem)) return -1;
  return statusOf(run);
}

// On Linux the status comes straight from the process and problem receives its error output. Under
// Wine problem is left as it was, since the command discards that output.
int plainRun(const std::string& folder, const Side& side, std::string* problem) {
  if (side.rules == Rules::posix) {
    testsupport::ProcessResult run = testsupport::runProcess("./brax", {}, folder);
    *problem = run.err;
    return run.status;
  }
  int status = -1;
  // Also repeats when no status was printed. A lasting status 1 is returned after the third run,
  // and each run finds the folder as the one before left it.
  for (int attempt = 0; attempt < 3 && (status == -1 || status == 1); ++attempt)
    status = statusOf(testsupport::runShell(wineCommand(side, "", "brax.exe"), folder));
  return status;
}

int stoppedStatus(const Side& side) {
  // Both values are in the form the shell echoes, to match recordRun's result: 143 for the signal,
  // and 58 on Windows, as an exit status keeps 8 bits.
  return side.rules == Rules::posix ? 128 + 15 : 0x3A;  // SIGTERM; STATUS_CONTROL_C_EXIT's low byte
}

}  // namespace crash
