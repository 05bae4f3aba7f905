// The calls of a recorded run (tests/inject/call_recorder_posix.cpp, and
// call_recorder_win32.cpp under Wine), read back in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace crash {

using Inode = std::uint64_t;

struct Call {
  std::string kind;  // create, trunc, write, fsync, nosync, rename, unlink, time, mode, owner, xattr, other
  Inode inode = 0;
  std::uint64_t offset = 0;  // write: where; trunc: the new size
  std::string bytes;         // write: what
  bool synced = false;       // write, rename: on disk when the call returned
  std::string name;          // create, unlink: the name; rename: the old one; other: the call
  std::string to;            // rename: the new name
  long long seconds = 0;     // time
  long nanos = 0;
  unsigned bits = 0;  // mode; create: the new file's
};

// The calls in FILE (and the bytes in FILE.data). False, with `problem`
// said, when the trace cannot be read.
bool readTrace(const std::string& file, std::vector<Call>* calls, std::string* problem);

}  // namespace crash
