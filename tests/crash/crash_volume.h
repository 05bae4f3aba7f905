// The weakest persistence the model grants a folder of files, in the
// spirit of ALICE (madthanu/alice, alicedefaultfs.py): what a recorded call
// changes is at once in the picture programs see ("current"), but reaches
// the disk ("durable") only by a sync, or earlier in any order. Two sets of
// rules (docs/DEVELOPING.md, "Crash states"):
//   POSIX:   a file's bytes, size, time and bits by an fsync of that file;
//            a name made, moved or removed by an fsync of its folder;
//   Windows: a file's bytes, size, time, attributes and its own names (made,
//            moved, removed) by a FlushFileBuffers of that file; a rename
//            written through is on the disk when the call returns;
// and on both a write on a file opened to write through (O_DSYNC,
// FILE_FLAG_WRITE_THROUGH) is on the disk when it returns. A rename is one
// step (the new name gets the file, the old one loses it), never half done;
// a write not yet on the disk may have reached it in part: a prefix of it,
// or its size with zeros where its bytes should be. A write or a truncation
// gives the file the time of the moment (unknown to the model).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crash_trace.h"

namespace crash {

enum class Rules { posix, windows };

struct FileData {
  std::shared_ptr<const std::string> bytes = std::make_shared<const std::string>();  // shared until changed
  long long seconds = -1;  // the last-write time; -1: the moment of its last write, unknown
  long nanos = 0;
  unsigned bits = 0600;  // the permission bits; on Windows the attributes
};

// The files of one folder: names and what each names.
struct Picture {
  std::map<std::string, Inode> names;
  std::map<Inode, FileData> files;
  // The file under a name, or null when there is no such name.
  const FileData* fileOf(const std::string& name) const;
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
  Rules rules = Rules::posix;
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

// Up to this many pending changes, every subset of them is tried.
constexpr std::size_t kMostForEverySubset = 12;
// Beyond, this many subsets drawn at random (with the fixed seed of the
// generator the caller gives), besides the ordered ones.
constexpr int kRandomSubsets = 256;

struct Tried {
  long everySubset = 0;    // cuts whose pending changes were tried in every subset
  long randomSubsets = 0;  // subsets drawn at random, where there were more
};

// The states a cut now can leave: the durable picture with every subset of
// the pending changes (beyond kMostForEverySubset: none, all, every prefix,
// each one alone, each one left out and kRandomSubsets at random); and each
// pending write cut short (1 byte, half, all but one, every 4096-byte
// boundary in it, its size as zeros), with none of the other changes, those
// before it, those after it, and all of them.
std::vector<CrashState> statesNow(const Volume& volume, std::mt19937_64& random, Tried* tried);

}  // namespace crash
