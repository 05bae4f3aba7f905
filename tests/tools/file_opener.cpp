// Opens files for a moment over and over, as a virus scanner, an indexer or
// a backup agent does, until a stop file appears, so the end-to-end tests
// can run brax while its lists are opened around it.
//
//   file_opener STOP NAME...
//
// Each round opens every NAME that can be opened at once (exclusively, as
// brax does; a held file is passed over, not waited for), holds them for
// 10 ms and closes them, then waits 10 ms: every list is held about half of
// the time, in short spells. Prints "opening" and a
// line end once it has begun, and at the end the number of opens that held
// a file.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "os/os_file.h"
#include "os/os_file_platform.h"

using namespace brax;

namespace {

void print(const std::string& text) {
  std::int32_t written = 0;
  os::writeFile(os::standardHandle(os::StandardStream::output), text.data(), static_cast<std::int32_t>(text.size()),
                &written);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 120;
  print("opening\n");
  long held = 0;
  std::vector<os::Handle> handles;
  // Ten minutes at most: a test that died never writes the stop file.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (!std::filesystem::exists(argv[1]) && std::chrono::steady_clock::now() < deadline) {
    for (int i = 2; i < argc; ++i) {
      os::Place place;
      os::Handle handle = os::kNoHandle;
      if (os::platformName(argv[i], place) == 0 && os::openOnce(place, os::OpenMode::read, &handle) == 0)
        handles.push_back(handle);
      os::releasePlace(place);
    }
    held += static_cast<long>(handles.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (os::Handle handle : handles) os::releaseHandle(handle);
    handles.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  print(std::to_string(held) + "\n");
  return 0;
}
