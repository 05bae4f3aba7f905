/*
 * Starts Windows programs under Wine through shell commands and prepares or reads the files that
 * tests compare. The constants at the top settle which Wine and which Windows tree every later
 * call uses. A program runs either to its end on a pseudo-terminal or in a tmux pane, which
 * reports back through files in the scratch folder. Expected bytes come from running the Linux
 * build on copies of the same lists, and log lines are stripped of their time stamps so that two
 * runs compare equal.
 */
#include "wine_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace winetest {

namespace fs = std::filesystem;

namespace {

// The build's own choice, unless the environment names another: the tests
// of one Linux build run against the 64-bit tree, the 32-bit one and the
// build that pretends to be Windows XP in turn (scripts/test-windows.sh;
// scripts/wine-env.sh sets BRAX_WINE).
std::string fromEnvironment(const char* name, const char* built) {
  const char* value = std::getenv(name);
  // A variable that is set but empty counts as unset.
  return value != nullptr && value[0] != '\0' ? value : built;
}

}  // namespace

const std::string kWine = fromEnvironment("BRAX_WINE", BRAX_WINE);
const std::string kWindowsBuild = fromEnvironment("BRAX_WINDOWS_BUILD_DIR", BRAX_WINDOWS_BUILD_DIR);
// Reads kWindowsBuild while it is itself being initialized, so it has to stay below it: constants
// of one source file are initialized in the order they stand.
const bool kWindowsAsXp =
    testsupport::readWholeFile(kWindowsBuild + "/CMakeCache.txt").find("BRAX_PRETEND_OLD_WINDOWS:BOOL=ON") !=
    std::string::npos;
const std::string kLinuxBrax = BRAX_EXE;
const std::string kSourceDir = BRAX_SOURCE_DIR;

std::string windowsTool(const std::string& name) { return kWindowsBuild + "/tests/" + name + ".exe"; }

std::string mingwTriplet(const std::string& program) {
  // The machine field of the PE header, behind the offset at 0x3C.
  const std::string image = testsupport::readWholeFile(program);
  if (image.size() < 0x40) return "";
  // Reads past the end give 0, so a damaged header offset ends in "" and not in a bad access. The
  // result is unsigned, which keeps the shift by 24 from running into a sign bit.
  auto byteAt = [&](std::size_t at) { return at < image.size() ? static_cast<unsigned char>(image[at]) : 0u; };
  std::size_t header = byteAt(0x3C) | byteAt(0x3D) << 8 | byteAt(0x3E) << 16 | byteAt(0x3F) << 24;
  // The machine field follows the 4-byte signature, low byte first: with the header at 0x80, 0x64
  // at 0x84 and 0x86 at 0x85 give 0x8664.
  unsigned machine = byteAt(header + 4) | byteAt(header + 5) << 8;
  if (machine == 0x8664) return "x86_64-w64-mingw32";
  if (machine == 0x14C) return "i686-w64-mingw32";
  return "";
}

testsupport::ProcessResult runInConsole(const std::string& folder, const std::string& program,
                                        const std::string& args, const std::string& redirect) {
  using testsupport::shellQuote;
  // Program and arguments go in unquoted, so the shell splits `args` into words. The redirection
  // belongs to this inner command: it takes the program's output away from the terminal, not that
  // of script.
  std::string inner = shellQuote(kWine) + " " + program + (args.empty() ? "" : " " + args) + " " + redirect;
  // With -e, script returns the exit status of the program; its own transcript goes to /dev/null.
  return testsupport::runShell("script -qec " + shellQuote(inner) + " /dev/null", folder);
}

#ifdef BRAX_TMUX
// Keeps a reference to the folder, which must outlive the pane.
ConsolePane::ConsolePane(const testsupport::ScratchFolder& folder, int width, int height,
                         const std::string& program, const std::string& environment)
    : folder_(folder), socket_(folder / "tmux.sock") {
  using testsupport::shellQuote;
  const std::string exec = environment.empty() ? "exec " : "exec env " + environment + " ";
  // exec keeps the process id, so the $$ written beforehand is the id of Wine itself. The status
  // is renamed into place, so whoever sees the file finds it complete; the sleep holds the pane
  // open for screen().
  const std::string inner = "sh -c " + shellQuote("echo $$ > wine.pid; " + exec + shellQuote(kWine) + " " + program) +
                            "; echo $? > status.tmp; mv status.tmp status; sleep 600";
  testsupport::runShell(tmux("new-session -d -s brax -x " + std::to_string(width) + " -y " +
                             std::to_string(height) + " " +
                             shellQuote("cd " + shellQuote(folder.path()) + " && " + inner)));
}

ConsolePane::~ConsolePane() { testsupport::runShell(tmux("kill-server")); }

void ConsolePane::pressCtrlC() const { testsupport::runShell(tmux("send-keys -t brax C-c")); }

void ConsolePane::kill() const { testsupport::runShell("kill -KILL $(cat wine.pid)", folder_.path()); }

bool ConsolePane::ended() const { return std::filesystem::exists(folder_ / "status"); }

int ConsolePane::status() const {
  const std::string text = testsupport::readWholeFile(folder_ / "status");
  return text == "<missing>" || text.empty() ? -1 : std::stoi(text);
}

std::string ConsolePane::screen() const { return testsupport::runShell(tmux("capture-pane -p -t brax")).out; }

std::string ConsolePane::tmux(const std::string& arguments) const {
  using testsupport::shellQuote;
  // A server of our own, even when the tests run inside another tmux.
  return shellQuote(BRAX_TMUX) + " -S " + shellQuote(socket_) + " -f /dev/null " + arguments;
}
#endif

const std::string kOldOutput = "Boss,2:1/1\r\n,1,the old list,City,Sysop,-Unpublished-,300,\r\n\x1A";

void putOldOutput(const std::string& path) {
  const std::string staging = path + ".old";
  testsupport::writeWholeFile(staging, kOldOutput);
  // Dated before the rename, which keeps the time: the file never shows under its final name with
  // a fresh date.
  fs::last_write_time(staging, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 10));
  fs::rename(staging, path);
}

std::string slotLines(int n, const std::string& output) {
  const std::string number = std::to_string(n);
  return "NODELIST3D_" + number + " in" + number + ".txt\r\nNODELIST4D_" + number + " " + output +
         "\r\nZONE_" + number + " DETECT\r\nCOMMENTS_" + number + " YES\r\n";
}

std::vector<std::string> convertedByLinux(const testsupport::ScratchFolder& folder,
                                          const std::vector<std::string>& outputs) {
  testsupport::ScratchFolder linux("wine-safety-linux");
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    const std::string name = entry.path().filename().string();
    // Old outputs stay behind, so whatever is found afterwards was made by this run.
    if (name.starts_with("IN") || name == "BRAX.CFG") fs::copy_file(entry.path(), linux / name);
  }
  fs::copy_file(kLinuxBrax, linux / "brax");
  testsupport::ProcessResult run = testsupport::runProcess(linux / "brax", {}, linux.path());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // Linux creates a new list in the spelling BRAX.CFG gives it, brax.exe in
  // upper case: the names are matched case-blind.
  auto sameName = [](std::string a, std::string b) {
    for (char& c : a) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : b) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return a == b;
  };
  std::vector<std::string> converted;
  for (const std::string& output : outputs) {
    std::string found = "<missing>";
    for (const auto& entry : fs::directory_iterator(linux.path())) {
      if (sameName(entry.path().filename().string(), output)) {
        found = testsupport::readWholeFile(entry.path().string());
      }
    }
    // One entry per name asked for, in the same order; "<missing>" stands for an output that was
    // not made.
    converted.push_back(found);
  }
  return converted;
}

std::string besideFile(const std::string& folder, const std::string& known) {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    if (path != known && entry.path().filename().string().find(".brax-new") != std::string::npos) return path;
  }
  return "";
}

std::vector<std::string> logLines(const std::string& log) {
  std::vector<std::string> lines = testsupport::linesOf(log);
  for (std::string& line : lines) {
    // "* 16 Dez 18:35:27 BRAX ..." -> "* BRAX ..."
    if (line.size() > 17 && line[1] == ' ' && line[17] == ' ') line = line.substr(0, 1) + line.substr(17);
  }
  return lines;
}

}  // namespace winetest
