#include "wine_support.h"

#include <filesystem>

namespace winetest {

const std::string kWine = BRAX_WINE;
const std::string kWindowsBuild = BRAX_WINDOWS_BUILD_DIR;
const std::string kLinuxBrax = BRAX_EXE;
const std::string kSourceDir = BRAX_SOURCE_DIR;

std::string windowsTool(const std::string& name) { return kWindowsBuild + "/tests/" + name + ".exe"; }

testsupport::ProcessResult runInConsole(const std::string& folder, const std::string& program,
                                        const std::string& args, const std::string& redirect) {
  using testsupport::shellQuote;
  std::string inner = shellQuote(kWine) + " " + program + (args.empty() ? "" : " " + args) + " " + redirect;
  return testsupport::runShell("script -qec " + shellQuote(inner) + " /dev/null", folder);
}

#ifdef BRAX_TMUX
ConsolePane::ConsolePane(const testsupport::ScratchFolder& folder, int width, int height,
                         const std::string& program)
    : folder_(folder), socket_(folder / "tmux.sock") {
  using testsupport::shellQuote;
  const std::string inner = "sh -c " + shellQuote("echo $$ > wine.pid; exec " + shellQuote(kWine) + " " + program) +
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

std::vector<std::string> logLines(const std::string& log) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // "* 16 Dez 18:35:27 BRAX ..." -> "* BRAX ..."
    if (line.size() > 17 && line[1] == ' ' && line[17] == ' ') line = line.substr(0, 1) + line.substr(17);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace winetest
