// The thinnest file seam the text files need. One implementation per
// platform sits beside this header (os_file_posix.cpp, os_file_win32.cpp).
// Every call that can fail returns 0 or the code the text files store as
// their pending I/O code (the Windows error numbers, already mapped:
// 2 not found, 3 path not found, 4 too many files, 5 access denied, ...).
#pragma once

#include <cstdint>

namespace os {

using Handle = std::intptr_t;
constexpr Handle kNoHandle = -1;

enum class OpenMode : std::uint8_t {
  read,         // existing file, read only
  createWrite,  // create, or empty an existing file, write only
  appendWrite,  // existing file, write only, positioned at its end
};

enum class StandardStream : std::uint8_t { input, output, error };

// Opens a name exclusively: while the handle is held, every other open of
// the same file fails with 5, also from this process. '\' counts as '/',
// and "NUL" in any letter case is the null device. On success *handle is
// set and 0 returned; on failure *handle is kNoHandle.
std::uint16_t openFile(const char* name, OpenMode mode, Handle* handle);

// Reads up to `capacity` bytes; *count is 0 at the end of the data.
std::uint16_t readFile(Handle handle, void* buffer, std::int32_t capacity, std::int32_t* count);

// Writes `count` bytes; *written tells how many were taken.
std::uint16_t writeFile(Handle handle, const void* bytes, std::int32_t count, std::int32_t* written);

enum class SeekFrom : std::uint8_t { begin, current, end };
// Moves the file position; *position receives the new offset from the start.
std::uint16_t seekFile(Handle handle, std::int64_t distance, SeekFrom from, std::int64_t* position);

// True for character devices: terminals, the null device, serial ports.
bool isCharacterDevice(Handle handle);

// Releases the handle. Character devices are released too; callers that
// must keep them open test isCharacterDevice first.
void closeFile(Handle handle);

Handle standardHandle(StandardStream stream);

}  // namespace os
