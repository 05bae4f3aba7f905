// The counts a fault injector writes at a run's end: one "name count" pair
// a line, per kind of call the run made.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace testsupport {

inline std::map<std::string, long> readCallCounts(const std::filesystem::path& path) {
  std::map<std::string, long> counts;
  std::ifstream in(path);
  std::string call;
  long count = 0;
  while (in >> call >> count) counts[call] = count;
  return counts;
}

}  // namespace testsupport
