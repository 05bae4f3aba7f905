// The shell command that runs console_probe through a script of steps,
// optionally dumping the screen model it ends with.
#pragma once

#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/process_runner.h"

namespace e2e {

inline std::string probeCommand(const std::vector<std::string>& script, const std::string& dumpPath) {
  std::string command = testsupport::shellQuote(toolPath("console_probe"));
  // Appended piece by piece: GCC 12 warns falsely on "text" + std::string&&.
  if (!dumpPath.empty()) command.append(" --dump ").append(testsupport::shellQuote(dumpPath));
  for (const std::string& step : script) command.append(" ").append(testsupport::shellQuote(step));
  return command;
}

}  // namespace e2e
