// What the Wine tests share: where the Windows build and Wine are, and
// running a Windows program with a console.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "process_runner.h"
#include "scratch_folder.h"

namespace winetest {

extern const std::string kWine;
extern const std::string kWindowsBuild;
extern const std::string kLinuxBrax;
extern const std::string kSourceDir;
// Whether the Windows tree is a build that behaves as on Windows XP (the
// calls Vista brought are never found): Linux symbolic links to files, which
// Wine shows as plain files and XP does not have, are then replaced.
extern const bool kWindowsAsXp;

// A test tool of the Windows build (tests/NAME.exe).
std::string windowsTool(const std::string& name);

// The MinGW triplet of a Windows program's processor (x86_64-w64-mingw32,
// i686-w64-mingw32), from its PE header; "" for another.
std::string mingwTriplet(const std::string& program);

// Runs a Windows program under Wine on a pseudo-terminal, so it has a
// console; `redirect` is appended to its command (for instance "> out.txt").
testsupport::ProcessResult runInConsole(const std::string& folder, const std::string& program,
                                        const std::string& args = "", const std::string& redirect = "");

#ifdef BRAX_TMUX
// brax.exe (or another program of the folder) under Wine in a tmux pane of
// the given size, its console a terminal as a sysop's would be: Ctrl+C is a
// key pressed in that terminal. The pane's shell writes the Wine process's
// id to wine.pid and its exit status to status, and the pane stays open
// until the object goes.
class ConsolePane {
 public:
  // `environment` (NAME=value words) is set for the program only.
  ConsolePane(const testsupport::ScratchFolder& folder, int width = 100, int height = 30,
              const std::string& program = "brax.exe", const std::string& environment = "");
  ~ConsolePane();
  ConsolePane(const ConsolePane&) = delete;
  ConsolePane& operator=(const ConsolePane&) = delete;

  void pressCtrlC() const;
  // SIGKILL to the Wine process.
  void kill() const;
  bool ended() const;
  // The exit status as the shell saw it; -1 while the program runs.
  int status() const;
  // The visible rows, trailing spaces removed.
  std::string screen() const;

 private:
  std::string tmux(const std::string& arguments) const;
  const testsupport::ScratchFolder& folder_;
  std::string socket_;
};
#endif

// An old output's bytes.
extern const std::string kOldOutput;

// An output from an earlier run, dated long before its input, put in place
// by a rename so that no reader sees it half written.
void putOldOutput(const std::string& path);

// The BRAX.CFG lines of slot n: IN<n>.TXT to `output`.
std::string slotLines(int n, const std::string& output);

// What the Linux build makes of the folder's lists (the same bytes, tested
// elsewhere): the outputs named, in a folder of its own.
std::vector<std::string> convertedByLinux(const testsupport::ScratchFolder& folder,
                                          const std::vector<std::string>& outputs);

// A new list beside an output, left or still being written, other than
// `known`; "" for none.
std::string besideFile(const std::string& folder, const std::string& known = "");

// Waits for `done`, at most about `seconds`.
template <typename Condition>
bool waitFor(Condition done, int seconds) {
  for (int i = 0; i < seconds * 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

// The lines of a text with CR LF or LF ends, stamps of log entries removed.
std::vector<std::string> logLines(const std::string& log);

}  // namespace winetest
