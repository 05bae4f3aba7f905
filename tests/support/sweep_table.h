// What a fault sweep expects of each call and error: the outcome of the run
// whose k-th call of that kind fails, for every k the clean run reaches,
// written as runs over k, for instance
//
//   "1 report 2, 2-20 event 1, 21-22 whole"
//
// "no call" where the clean run makes none, and "every k whole" where the
// number of calls moves from run to run (the console's repaints) and only
// the outcome is fixed. Both sweeps state their rows this way
// (linux_sweep_table.h, wine_sweep_table.h) and docs/DEVELOPING.md shows
// them as they are.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport::sweeptable {

struct Row {
  const char* call;
  const char* errors;    // the errors tried, separated by spaces
  const char* outcomes;  // per k, as above
};

inline std::vector<std::string> wordsOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The outcomes of k = 1, 2, ... in the table's form.
inline std::string runsOf(const std::vector<std::string>& outcomes) {
  if (outcomes.empty()) return "no call";
  std::string text;
  for (std::size_t first = 0; first < outcomes.size();) {
    std::size_t last = first;
    while (last + 1 < outcomes.size() && outcomes[last + 1] == outcomes[first]) ++last;
    if (!text.empty()) text += ", ";
    text += std::to_string(first + 1);
    if (last > first) text += "-" + std::to_string(last + 1);
    text += " " + outcomes[first];
    first = last + 1;
  }
  return text;
}

// Whether `outcomes` (one per k) are what `row` states.
inline bool matches(const Row& row, const std::vector<std::string>& outcomes) {
  const std::string stated = row.outcomes;
  const std::string everyK = "every k ";
  if (stated.rfind(everyK, 0) == 0) {
    if (outcomes.empty()) return false;
    for (const std::string& outcome : outcomes) {
      if (outcome != stated.substr(everyK.size())) return false;
    }
    return true;
  }
  return runsOf(outcomes) == stated;
}

// The row as C++ source, to paste into the table where the outcomes moved.
inline std::string sourceOf(const std::string& call, const std::string& errors,
                            const std::vector<std::string>& outcomes) {
  return "{\"" + call + "\", \"" + errors + "\", \"" + runsOf(outcomes) + "\"},";
}

// The table's rows as docs/DEVELOPING.md shows them.
inline std::vector<std::string> markdownOf(const std::vector<Row>& rows) {
  std::vector<std::string> lines = {"| call | errors | outcome of the run whose k-th call fails |",
                                    "|---|---|---|"};
  for (const Row& row : rows) {
    lines.push_back(std::string("| `") + row.call + "` | " + row.errors + " | " + row.outcomes + " |");
  }
  return lines;
}

// The table that follows the line `marker` in `document`, up to the first
// line that is not a table row.
inline std::vector<std::string> markdownTableAfter(const std::string& document, const std::string& marker) {
  std::ifstream in(document);
  std::vector<std::string> lines;
  bool found = false;
  for (std::string line; std::getline(in, line);) {
    if (!found) {
      const std::size_t indent = line.find_first_not_of(' ');
      found = indent != std::string::npos && line.substr(indent) == marker;
      continue;
    }
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line[start] != '|') {
      if (!lines.empty()) break;
      continue;
    }
    lines.push_back(line.substr(start));
  }
  return lines;
}

}  // namespace testsupport::sweeptable
