// Scratch folders and whole-file helpers shared by the unit and end-to-end
// tests; standard library only, so they build wherever the tests do.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder (TMPDIR on POSIX),
// removed with its contents when the object goes. `tag` becomes part of the
// name, so a folder left behind by a crash shows which test made it.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& tag = "test");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the folder; `folder / name` says the same.
  std::string file(const std::string& name) const;
  std::string operator/(const std::string& name) const { return file(name); }

 private:
  std::string path_;
};

// The file's bytes; "<missing>" when it cannot be opened, so a missing file
// never passes for an empty one.
std::string readWholeFile(const std::string& path);

// The lines of a text with CR LF or LF ends, without them.
std::vector<std::string> linesOf(const std::string& text);

// Creates or empties the file and writes `bytes`; a failure fails the test.
void writeWholeFile(const std::string& path, const std::string& bytes);

// The size in bytes; -1 when there is no such file.
long long fileSizeOf(const std::string& path);

// Waits until `path` exists, at most `seconds`; whether it does.
bool waitForFile(const std::string& path, int seconds);

}  // namespace testsupport
