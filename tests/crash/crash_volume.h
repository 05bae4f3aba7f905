// The weakest persistence the model grants a folder of files, in the
// spirit of ALICE (madthanu/alice, alicedefaultfs.py): what a recorded call
// changes is at once in the picture programs see ("current"), but reaches
// the disk ("durable") only by an fsync, or earlier in any order:
//   - a file's bytes, size, time and bits by an fsync of that file;
//   - a name made, moved or removed by an fsync of its folder;
//   - a rename is one step (the new name gets the file, the old one loses
//     it), never half done;
//   - a write not yet synced may reach the disk in part: a prefix of it, or
//     its size with zeros where its bytes should be.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "crash_trace.h"

namespace crash {

struct FileData {
  std::string bytes;
  long long seconds = -1;  // the last-write time; -1: the file's own
  long nanos = 0;
  unsigned bits = 0600;
};

// The files of one folder: names and what each names.
struct Picture {
  std::map<std::string, Inode> names;
  std::map<Inode, FileData> files;
  // The bytes under a name; false when there is no such name.
  bool bytesOf(const std::string& name, std::string* bytes) const;
};

// One change that reaches the disk on its own.
struct Change {
  enum class Kind { write, truncate, time, bits, name, unname } kind = Kind::write;
  Inode inode = 0;
  std::uint64_t offset = 0;  // write; truncate: the size
  std::string bytes;         // write
  long long seconds = 0;     // time
  long nanos = 0;
  unsigned bits = 0;
  std::string to;    // name: the name the file gets
  std::string from;  // name (a rename), unname: the name it loses
  bool ofFolder() const { return kind == Kind::name || kind == Kind::unname; }
};

struct Volume {
  Picture durable;
  Picture current;
  std::vector<Change> pending;  // in the order of the calls
  Inode folder = 0;
};

// Takes one recorded call; false (with `problem` said) for a call the
// model does not know.
bool take(Volume& volume, const Call& call, std::string* problem);

// A state a power cut can leave, and how it came about.
struct CrashState {
  Picture picture;
  std::string how;
};

// The states a cut now can leave: the durable picture with none, all,
// every prefix, each single one alone and each single one left out of the
// pending changes, and each pending write cut short after the changes
// before it (1 byte, half, all but one, every 4096-byte boundary in it, and
// its size with zeros for its bytes).
std::vector<CrashState> statesNow(const Volume& volume);

}  // namespace crash
