/*
 * Gives tests a temporary folder that lives as long as its object, and small helpers to write,
 * read, measure and wait for files. The constructor claims a fresh folder and the destructor
 * removes it with everything in it. The read and size helpers report a file they can't open or
 * measure through a special value instead of an exception.
 */
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// Names from a counter and a random number: unique within the process, and
// unlikely to meet another process's; a name that exists is drawn again.
std::string freshName(const std::string& tag) {
  static std::atomic<unsigned> counter{0};
  static std::mt19937_64 random{std::random_device{}()};
  return "brax-" + tag + "-" + std::to_string(counter++) + "-" +
         std::to_string(random() % 1'000'000'000'000u);
}

}  // namespace

ScratchFolder::ScratchFolder(const std::string& tag) {
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = base / freshName(tag);
    std::error_code error;
    // With an existing folder, create_directory returns false and leaves error clear, so the loop
    // draws another name; a real error such as a missing permission throws at once.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
    if (error) throw fs::filesystem_error("cannot create a scratch folder", candidate, error);
  }
  throw fs::filesystem_error("no free scratch folder name", base,
                             std::make_error_code(std::errc::file_exists));
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ignored);
}

std::string ScratchFolder::file(const std::string& name) const { return path_ + "/" + name; }

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // "a\r\n\r\nb\n" gives "a", "" and "b": blank lines are kept, but a final line end adds no extra
  // line, and empty text gives no lines.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

void writeWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Tested after close(), because buffered bytes may only reach the disk there and a full disk
  // would show up no earlier. The failure is non-fatal, so the test runs on.
  if (!out) ADD_FAILURE() << "could not write " << path;
}

// -1 marks a failure, which keeps a missing file apart from an empty one with size 0.
long long fileSizeOf(const std::string& path) {
  std::error_code error;
  std::uintmax_t size = fs::file_size(path, error);
  return error ? -1 : static_cast<long long>(size);
}

}  // namespace testsupport

namespace testsupport {

// True means only that the path exists; its writer may still be filling it. With 0 seconds the
// path is looked up once.
bool waitForFile(const std::string& path, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace testsupport
