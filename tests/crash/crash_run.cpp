/*
 * Prepares and performs one recorded run. layOut writes a scenario into an empty folder, volumeOf
 * reads that folder as the model's starting picture, recordRun runs brax there under the recorder
 * and parses the trace, and filesIn reads what is left. The order matters: volumeOf has to come
 * before the run and filesIn after it. Both list the folder through namesIn, so the program is
 * left out of each alike.
 */
#include "crash_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "support/process_runner.h"
#include "support/scratch_folder.h"

namespace crash {
namespace {

std::string config(const Scenario& scenario) {
  std::string text;
  for (std::size_t at = 0; at < scenario.slots.size(); ++at) {
    const std::string number = std::to_string(at + 1);
    // Slots are numbered from 1: the first one gives NODELIST3D_1, NODELIST4D_1 and ZONE_1.
    text += "NODELIST3D_" + number + " " + scenario.slots[at].input + "\r\n";
    text += "NODELIST4D_" + number + " " + scenario.slots[at].output + "\r\n";
    text += "ZONE_" + number + " 2\r\n";
  }
  return text + "LOGFILE " + kLogName + "\r\n";
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(folder.c_str());
  // A folder that cannot be opened gives the same empty result as an empty folder.
  if (listing == nullptr) return names;
  while (const dirent* entry = ::readdir(listing)) {
    std::string name = entry->d_name;
    if (name != "." && name != ".." && name != kProgramName) names.push_back(name);
  }
  ::closedir(listing);
  return names;
}

}  // namespace

bool layOut(const std::string& folder, const Scenario& scenario, const std::string& brax) {
  // A hard link needs brax and the folder on one file system and the name still free in the
  // folder.
  if (::link(brax.c_str(), (folder + "/" + kProgramName).c_str()) != 0) return false;
  testsupport::writeWholeFile(folder + "/BRAX.CFG", config(scenario));
  for (const ListSlot& slot : scenario.slots) {
    testsupport::writeWholeFile(folder + "/" + slot.input, slot.list);
    if (slot.oldOutput) {
      const std::string output = folder + "/" + slot.output;
      testsupport::writeWholeFile(output, "Boss,2:24/99\r\n,1,An_old_point,Bonn,Sysop,-Unpublished-,300,\r\n\x1A");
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

Volume volumeOf(const std::string& folder) {
  Volume volume;
  struct stat info {};
  ::stat(folder.c_str(), &info);
  volume.folder = info.st_ino;
  for (const std::string& name : namesIn(folder)) {
    const std::string path = folder + "/" + name;
    // lstat does not follow links, so a symbolic link is skipped just as a subfolder is.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    FileData file;
    file.bytes = testsupport::readWholeFile(path);
    file.seconds = info.st_mtim.tv_sec;
    file.nanos = info.st_mtim.tv_nsec;
    // The mask keeps the permission, set-id and sticky bits and drops the file type.
    file.bits = info.st_mode & 07777;
    volume.durable.names[name] = info.st_ino;
    // Contents are stored under the inode number, which the trace's calls also carry, so a file
    // can be followed through a rename.
    volume.durable.files[info.st_ino] = file;
  }
  volume.current = volume.durable;
  return volume;
}

int recordRun(const std::string& folder, const std::string& recorder, const std::string& traceFile, long stopAt,
              std::vector<Call>* calls, std::string* problem) {
  ::unlink(traceFile.c_str());
  ::unlink((traceFile + ".data").c_str());
  using testsupport::shellQuote;
  // A sanitizer build's runtime wants to come first; the recorder is
  // preloaded before it.
  std::string command = "LD_PRELOAD=" + shellQuote(recorder) + " ASAN_OPTIONS=verify_asan_link_order=0" +
                        " BRAX_RECORD=" + shellQuote(traceFile) +
                        " BRAX_RECORD_ROOT=" + shellQuote(folder) + " BRAX_RECORD_STOP_AT=" + std::to_string(stopAt) +
                        " ./" + kProgramName + " >/dev/null 2>&1; echo $?";
  // The shell's last command is echo, so run.status is the shell's own and the status of brax
  // arrives as text in run.out. A run ended by SIGTERM prints 143, which is 128 plus 15.
  testsupport::ProcessResult run = testsupport::runShell(command, folder);
  if (run.status != 0 || run.out.empty()) {
    *problem = "the recorded run did not run: " + run.err;
    return -1;
  }
  if (!readTrace(traceFile, calls, problem)) return -1;
  // atoi stops at the newline that echo adds.
  return std::atoi(run.out.c_str());
}

std::map<std::string, std::string> filesIn(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : namesIn(folder)) files[name] = testsupport::readWholeFile(folder + "/" + name);
  return files;
}

}  // namespace crash
