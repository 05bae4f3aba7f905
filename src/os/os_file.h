// The file seam: the OS calls the text files and the directory scan need,
// and nothing more. One implementation per platform sits beside this header
// (os_file_posix.cpp, os_file_win32.cpp); they translate calls and hold no
// policy. Every call that can fail returns 0 or the error number the text
// files store as their pending I/O code (base/error_numbers.h), mapped from
// the OS's own numbers in one place per platform.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/place.h"

namespace brax::os {

using Handle = std::intptr_t;
constexpr Handle kNoHandle = -1;

enum class OpenMode : std::uint8_t {
  read,          // existing file, read only
  createWrite,   // create, or empty an existing file, write only
  appendWrite,   // existing file, write only, positioned at its end
  replaceWrite,  // as createWrite; where the platform can, the old file stays
                 // whole until closeFile puts the new one in its place
  createNew,     // a file that does not exist yet, write only; an existing
                 // one is never touched (kFileExists)
  keepWrite,     // existing file, write only, kept as it is: a list written
                 // in place through a private copy (replacement.h)
};

enum class StandardStream : std::uint8_t { input, output, error };

// Reads up to `capacity` bytes; *count is 0 at the end of the data.
std::uint16_t readFile(Handle handle, void* buffer, std::int32_t capacity, std::int32_t* count);

// Writes `count` bytes; *written tells how many were taken.
std::uint16_t writeFile(Handle handle, const void* bytes, std::int32_t count, std::int32_t* written);

// Takes the last `count` bytes written to a disk file back out of it: its
// end and its position go back by that many bytes. For a write that failed
// part-way (a full disk), so that no part of it stays in the file.
std::uint16_t takeBackWrite(Handle handle, std::int32_t count);

enum class SeekFrom : std::uint8_t { begin, current, end };
// Moves the file position; *position receives the new offset from the start.
std::uint16_t seekFile(Handle handle, std::int64_t distance, SeekFrom from, std::int64_t* position);

enum class FileType : std::uint8_t {
  disk,       // a regular file
  character,  // terminals, the null device, serial ports
  pipe,       // pipes, FIFOs and sockets
  unknown,    // anything else, or a handle that cannot be asked
};
FileType fileType(Handle handle);

// Room for a name in the platform's form, the suffix of a new file beside it
// included.
constexpr std::size_t kPlatformNameCapacity = kPlaceNameCapacity;

// What putting a new list in place of the old one needs (replacement.h).
struct Replacement {
  Handle old = kNoHandle;               // the old list, held while we replace it
  Place place;                          // where the old list lies
  char newPath[kPlatformNameCapacity];  // the new list's name, in the form of place.name
  // The new list is a private file that closeFile copies into the old one
  // (a list written in place); place and newPath are then not used.
  bool copyInPlace = false;
};

// A file as the seam hands it out: held by value by the text or record file
// that opened it (no table, nothing on the heap), and ended by closeFile or
// discardFile.
struct File {
  Handle handle = kNoHandle;
  FileType kind = FileType::unknown;  // asked once, when it is opened
  // A handle that another part of the program owns, taken as it is
  // (borrowHandle): the seam never releases it.
  bool borrowed = false;
  // The handle is a new list that closeFile puts in place of the old one;
  // false for a file written in place.
  bool replacing = false;
  Replacement replacement;
  // Set by a closeFile whose copy of a private file into a list written in
  // place failed part-way: the list is cut.
  bool leftCut = false;
};

// Opens a name exclusively: while the file is held, every other open of
// the same file fails with kAccessDenied, also from this process; a file
// held elsewhere is never emptied. A file another program holds for a moment
// (a virus scanner, a backup agent, a lock) is tried again for a short
// while before the open fails with kAccessDenied; a stop request that ends
// that wait ends the run (checkStop) instead. Both '\' and '/' separate folders, and
// "NUL" in any letter case is the null device. A directory fails with
// kAccessDenied. On success `file` holds the open file and 0 is returned;
// on failure its handle is kNoHandle.
std::uint16_t openFile(const char* name, OpenMode mode, File& file);

// Makes `file` a handle that another part of the program owns: a standard
// stream's (or the handle a test or the start-up put in its place), or the
// console's. Its kind is asked, and closeFile and discardFile never release
// it.
void borrowHandle(Handle handle, File& file);

// Releases the file's handle. Character devices are released too; callers
// that must keep them open look at the kind first. A borrowed handle is
// never released. A replaceWrite file is put in place of the old one
// first: returns the error of that step, and 0 otherwise (a failing
// release itself is not reported). The file is left empty (kNoHandle),
// with leftCut telling whether a failed copy into place cut the list.
std::uint16_t closeFile(File& file);

// Releases the handle without putting a replaceWrite file in place: the old
// file stays as it was (a file written in place keeps what it got). The
// file is left empty.
void discardFile(File& file);

// What tells whether a file changed: its size, its last-write time and,
// where the platform keeps one, the time of its last change of any kind
// (which nobody can put back), in the OS's finest units.
struct FileStamp {
  std::int64_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
// The stamp of an open file; false when it cannot be had.
bool fileStamp(Handle handle, FileStamp* stamp);

Handle standardHandle(StandardStream stream);

// One entry of a directory listing, valid while `visit` runs: its name, and
// what the platform keeps of it for listedModified.
struct ListedEntry {
  const char* name;
  const void* platformEntry;
};

// For a regular file (a link to one counts), its last-write time in the
// units of FileStamp::modified; 0 for anything else or when it cannot be
// had. The time comes from the folder, so a file another program holds has
// one too. Asked only of the entries a caller wants: on POSIX each answer
// is a look at the name in the folder.
std::int64_t listedModified(const ListedEntry& entry);

// Calls `visit` with every entry of the directory (without "." and ".."),
// in the order the OS gives them. The directory is named as for openFile.
// Returns 0, or kFileNotFound / kPathNotFound when it does not exist, or
// another error number when it cannot be listed.
std::uint16_t listDirectory(const char* directory, void (*visit)(const ListedEntry& entry, void* context),
                            void* context);

// Names BRAX.CFG gives (inputs, outputs, the log), in the program's form:
// whatever they look like, the POSIX sweep of a killed run's leftovers
// never removes one (brax.exe's sweep does not ask yet).
constexpr int kMostKeptNames = 24;  // nine slots' two names and the log fit
void keepFromSweeps(const char* name);
// The names kept so far; `count` of them.
const char* const* keptNames(int* count);

}  // namespace brax::os
