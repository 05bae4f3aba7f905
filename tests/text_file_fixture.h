// Scratch folders and whole-file helpers for the file tests.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/bounded_text.h"

class ScratchDir {
 public:
  ScratchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/brax-test-XXXXXX";
    path_ = pattern;
    if (::mkdtemp(path_.data()) == nullptr) std::abort();
  }
  ~ScratchDir() {
    ::nftw(
        path_.c_str(), [](const char* name, const struct stat*, int, struct FTW*) { return ::remove(name); },
        16, FTW_DEPTH | FTW_PHYS);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline void writeWholeFile(const std::string& path, const std::string& bytes) {
  int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (descriptor < 0) std::abort();
  if (!bytes.empty() &&
      ::write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::abort();
  }
  ::close(descriptor);
}

inline std::string readWholeFile(const std::string& path) {
  std::string bytes;
  int descriptor = ::open(path.c_str(), O_RDONLY);
  if (descriptor < 0) return "<missing>";
  char chunk[4096];
  ssize_t got;
  while ((got = ::read(descriptor, chunk, sizeof chunk)) > 0)
    bytes.append(chunk, static_cast<std::size_t>(got));
  ::close(descriptor);
  return bytes;
}

inline long long fileSizeOf(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

inline brax::BoundedText nameOf(const std::string& path) { return brax::BoundedText(std::string_view(path)); }
