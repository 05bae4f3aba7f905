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
  std::vector<os::Handle> held;
  for (int i = 2; i < argc; ++i) {
    os::Handle handle = os::kNoHandle;
    if (os::openFile(argv[i], os::OpenMode::read, &handle) != 0) return 2;
    held.push_back(handle);
  }
  std::int32_t written = 0;
  os::writeFile(os::standardHandle(os::StandardStream::output), "held\n", 5, &written);
  while (!std::filesystem::exists(argv[1])) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (os::Handle handle : held) os::closeFile(handle);
  return 0;
}
