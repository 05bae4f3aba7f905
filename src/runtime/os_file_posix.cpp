// PLACEHOLDER until the POSIX file layer lands.
#include "runtime/os_file.h"
namespace os {
std::uint16_t openFile(const char*, OpenMode, Handle* handle) { *handle = kNoHandle; return 2; }
std::uint16_t readFile(Handle, void*, std::int32_t, std::int32_t* count) { *count = 0; return 0; }
std::uint16_t writeFile(Handle, const void*, std::int32_t, std::int32_t* written) { *written = 0; return 0; }
std::uint16_t seekFile(Handle, std::int64_t, SeekFrom, std::int64_t* position) { *position = 0; return 0; }
bool isCharacterDevice(Handle) { return false; }
void closeFile(Handle) {}
Handle standardHandle(StandardStream stream) { return static_cast<Handle>(stream); }
}  // namespace os
