// Holds files open the way brax holds its own (exclusively), until a
// release file appears, so the end-to-end tests can run brax against lists
// that another program holds.
//
//   file_holder RELEASE NAME...
//
// Prints "held" and a line end once every NAME is open; exit status 2 when
// one cannot be opened.
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "os/os_file.h"

using namespace brax;

int main(int argc, char** argv) {
  if (argc < 3) return 120;
  std::vector<os::File> held(static_cast<std::size_t>(argc - 2));
  for (int i = 2; i < argc; ++i) {
    if (os::openFile(argv[i], os::OpenMode::read, held[static_cast<std::size_t>(i - 2)]) != 0) return 2;
  }
  std::int32_t written = 0;
  os::writeFile(os::standardHandle(os::StandardStream::output), "held\n", 5, &written);
  // Ten minutes at most: a test that died never releases it.
  for (int i = 0; i < 30000 && !std::filesystem::exists(argv[1]); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (os::File& file : held) os::closeFile(file);
  return 0;
}
