/*
 * Gives the fuzz targets their scratch files, the lines they expect and their way to stop.
 * scratchFolder fills folderPath once and removeFolder reads it at exit. Folder and write errors
 * end in fail, while readWholeFile leaves a failed open to its caller.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace fuzzsupport {

void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "fuzz: invariant broken: %s\n", what);
  // A string_view need not end in a zero byte, so the length is passed along.
  if (!detail.empty()) std::fprintf(stderr, "fuzz: %.*s\n", static_cast<int>(detail.size()), detail.data());
  std::abort();
}

namespace {

std::string folderPath;

void removeFolder() {
  std::error_code ignored;
  if (!folderPath.empty()) fs::remove_all(folderPath, ignored);
}

}  // namespace

const std::string& scratchFolder() {
  if (folderPath.empty()) {
    std::string pattern = (fs::temp_directory_path() / "brax-fuzz-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so pattern then holds the real name.
    if (mkdtemp(pattern.data()) == nullptr) fail("no scratch folder", pattern);
    folderPath = pattern;
    // Abort skips exit handlers, so the folder outlives a finding.
    std::atexit(removeFolder);
  }
  return folderPath;
}

void writeWholeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Tested after close, so a failed final flush counts too.
  if (!out) fail("cannot write a scratch file", path);
}

bool readWholeFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::vector<std::string> referenceLines(std::string_view data, bool firstLineRegardless,
                                        std::size_t* stoppedAt) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  bool first = true;
  for (;;) {
    bool mayRead = first && firstLineRegardless;
    if (!mayRead && (at >= data.size() || data[at] == '\x1A')) break;
    first = false;
    std::string line;
    while (at < data.size() && data[at] != '\r' && data[at] != '\n') {
      // Bytes past 255 are still consumed: a 300-byte line gives one line of 255, not a second of
      // 45.
      if (line.size() < 255) line.push_back(data[at]);
      ++at;
    }
    if (at < data.size()) {
      char end = data[at++];
      if (end == '\r' && at < data.size() && data[at] == '\n') ++at;
    }
    lines.push_back(line);
  }
  // For "a", CR, LF, 0x1A this is 3, with one line returned.
  if (stoppedAt != nullptr) *stoppedAt = at;
  return lines;
}

}  // namespace fuzzsupport
