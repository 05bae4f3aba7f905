// A whole run of the real brax executable, one child process per input, in
// a scratch folder holding a copy of brax, an arbitrary BRAX.CFG and an
// arbitrary list (list.123). The run itself ends the process (start-up and
// halt), so it cannot run inside the fuzzer; what does run inside is the
// same reading of BRAX.CFG and the same conversion over the list, which give
// libFuzzer its coverage and say what the child must produce.
//
// The input is the configuration, a line "--LIST--", then the list. Inputs
// whose names leave the scratch folder (anything but letters, digits, '.',
// '_' and '-', or a name of brax's own files) are rejected: the child runs
// as whoever runs the fuzzer.
//
// Checked after each run: the exit status is 0, or the number of an I/O
// error that standard output reports ("Runtime error N"); a fault, a failed
// check or a sanitizer report is a finding. The list is unchanged unless the
// configuration names it as an output or the log. Every output named by one
// slot alone ends with 0x1A, and one converted from the list holds exactly
// the lines the conversion gives; where a Boss record would lack its zone,
// or the zone setting is no zone, none is written. No unfinished replacement is left behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "base/bounded_text.h"
#include "config/setting_keys.h"
#include "config/settings.h"
#include "convert/line_conversion.h"
#include "fuzz_support.h"
#include "files/text_file.h"

namespace fs = std::filesystem;
using namespace brax;
using fuzzsupport::expect;

namespace {

constexpr std::string_view kListMark = "\n--LIST--\n";
constexpr std::string_view kListName = "LIST.123";

std::string runFolder;
std::string stdoutPath;
std::string stderrPath;

bool plainName(std::string_view name) {
  if (name.size() > 40 || name.substr(0, 4) == "BRAX" || (!name.empty() && name[0] == '.')) return false;
  for (char byte : name) {
    bool allowed = (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '.' ||
                   byte == '_' || byte == '-';
    if (!allowed) return false;
  }
  return true;
}

// The file in the run folder that the upper-cased `name` stands for: brax
// creates a file in the spelling BRAX.CFG gives it.
std::string onDisk(std::string_view name) {
  for (const fs::directory_entry& entry : fs::directory_iterator(runFolder)) {
    std::string found = entry.path().filename().string();
    if (found.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < found.size() && same; ++i) {
      char byte = found[i] >= 'a' && found[i] <= 'z' ? static_cast<char>(found[i] - 'a' + 'A') : found[i];
      same = byte == name[i];
    }
    if (same) return entry.path().string();
  }
  return runFolder + "/" + std::string(name);
}

// The settings as the run reads them from BRAX.CFG.
void readSettings(const std::string& path, RunSettings& settings) {
  settings = RunSettings();
  readSettingsFile(settings, BoundedText(path));
}

// What stands for a list the run must not convert: a zone setting that is
// no zone, or a Host record that would become a Boss record without one.
const std::string kNotConverted = "<not converted>";

// What the run writes for the list with the slot's settings.
std::string convertedList(const std::string& path, const ListSlot& slot) {
  if (!valueFits(SettingField::zone, slot.zone.view())) return kNotConverted;
  TextFile file;
  bind(file, BoundedText(path));
  openRead(file);
  expect(ioStatus() == 0, "cannot read the list back");
  ConversionState state;
  startList(state, slot.zone);
  std::string out;
  BoundedText line;
  do {
    readLine(file, line);
    if (convertLine(state, line, slot.comments)) {
      out += state.outputLine.view();
      out += "\r\n";
    }
  } while (!atEnd(file));
  close(file);
  expect(ioStatus() == 0, "reading the list failed");
  return state.zoneMissing ? kNotConverted : out + '\x1A';
}

// The name a ".999" input stands for in the scratch folder: only the list
// has a day number there.
std::string resolvedInput(std::string_view name) {
  if (name.size() < 4 || name.substr(name.size() - 4) != ".999") return std::string(name);
  std::string stem(name.substr(0, name.size() - 3));
  return stem == "LIST." ? std::string(kListName) : stem + "000";
}

void emptyRunFolder() {
  for (const fs::directory_entry& entry : fs::directory_iterator(runFolder)) {
    if (entry.path().filename() != "brax") fs::remove_all(entry.path());
  }
}

// Runs the copy of brax without a terminal; returns its wait status.
int runBrax() {
  pid_t child = fork();
  expect(child >= 0, "fork failed");
  if (child == 0) {
    setsid();  // no controlling terminal: the console is a transcript
    int in = open("/dev/null", O_RDONLY);
    int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || chdir(runFolder.c_str()) != 0) _exit(120);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::string exe = runFolder + "/brax";
    char* const argv[] = {exe.data(), nullptr};
    char asan[] = "ASAN_OPTIONS=exitcode=86:detect_leaks=0:abort_on_error=0";
    char ubsan[] = "UBSAN_OPTIONS=exitcode=87:print_stacktrace=1";
    char* const envp[] = {asan, ubsan, nullptr};
    execve(exe.c_str(), argv, envp);
    _exit(121);
  }
  int status = 0;
  for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; ++waited) {
    if (waited == 2000) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      fuzzsupport::fail("brax did not end within 10 seconds");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

// Exit 0, or an I/O error's number that standard output reports.
void checkStatus(int status) {
  std::string err;
  fuzzsupport::readWholeFile(stderrPath, &err);
  expect(WIFEXITED(status), "brax ended by a signal", err);
  int code = WEXITSTATUS(status);
  if (code == 0) return;
  std::string out;
  fuzzsupport::readWholeFile(stdoutPath, &out);
  std::size_t at = out.find("Runtime error ");
  expect(at != std::string::npos, "brax failed without a report", err);
  int reported = std::atoi(out.c_str() + at + 14);
  expect(reported == code || (reported > 255 && code == 255), "the exit status is not the reported number",
         out);
  expect(reported < 200, "a fault or a failed check ended the run", out);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  runFolder = fuzzsupport::scratchFolder() + "/run";
  stdoutPath = fuzzsupport::scratchFolder() + "/stdout.txt";
  stderrPath = fuzzsupport::scratchFolder() + "/stderr.txt";
  fs::create_directory(runFolder);
  fs::copy_file(BRAX_EXE, runFolder + "/brax", fs::copy_options::overwrite_existing);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t mark = bytes.find(kListMark);
  if (mark == std::string_view::npos) return -1;
  const std::string cfgPath = runFolder + "/BRAX.CFG";
  const std::string listPath = runFolder + "/list.123";
  emptyRunFolder();
  fuzzsupport::writeWholeFile(cfgPath, bytes.substr(0, mark));
  fuzzsupport::writeWholeFile(listPath, bytes.substr(mark + kListMark.size()));

  static RunSettings settings;
  readSettings(cfgPath, settings);
  bool listNamedForWriting = settings.log.shown.view() == kListName;
  for (const ListSlot& slot : settings.slots) {
    if (!plainName(slot.input.shown) || !plainName(slot.output.shown)) return -1;
    if (slot.output.shown.view() == kListName) listNamedForWriting = true;
  }
  if (!plainName(settings.log.shown)) return -1;

  std::string list;
  fuzzsupport::readWholeFile(listPath, &list);
  std::string expected[kSlotCount];
  for (int s = 0; s < kSlotCount; ++s) {
    if (!listNamedForWriting && resolvedInput(settings.slots[s].input.shown) == kListName) {
      expected[s] = convertedList(listPath, settings.slots[s]);
    }
  }

  int status = runBrax();
  checkStatus(status);

  std::string after;
  expect(fuzzsupport::readWholeFile(listPath, &after), "the list is gone");
  if (!listNamedForWriting) expect(after == list, "the list changed");

  for (int s = 0; s < kSlotCount; ++s) {
    const ListSlot& slot = settings.slots[s];
    std::string_view output = slot.output.shown;
    if (slot.input.shown.empty() || output.empty() || output == "NUL" || output == kListName ||
        output == settings.log.shown.view())
      continue;
    bool alone = true;
    for (int other = 0; other < kSlotCount; ++other) {
      if (other != s && !settings.slots[other].input.shown.empty() &&
          settings.slots[other].output.shown.view() == output)
        alone = false;
    }
    if (!alone) continue;
    std::string written;
    bool exists = fuzzsupport::readWholeFile(onDisk(output), &written);
    if (exists) expect(!written.empty() && written.back() == '\x1A', "an output does not end with 0x1A");
    if (expected[s] == kNotConverted && WEXITSTATUS(status) == 0) {
      expect(!exists, "a list without a zone was written", output);
    } else if (!expected[s].empty() && WEXITSTATUS(status) == 0) {
      expect(exists, "a list converted from the input is missing", output);
      expect(written == expected[s], "a converted list differs from the conversion", output);
    }
  }
  if (WEXITSTATUS(status) == 0) {
    for (const fs::directory_entry& entry : fs::directory_iterator(runFolder)) {
      std::string name = entry.path().filename().string();
      expect(name.size() < 9 || name.substr(name.size() - 9) != ".brax-new", "a replacement was left behind",
             name);
    }
  }
  return 0;
}
