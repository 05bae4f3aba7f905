// What the portable file seam (os_file.cpp, replacement.cpp) asks of each
// platform (os_file_posix.cpp, os_file_win32.cpp): single opens by a name
// already in the platform's form, releasing handles, and a pause. Held
// files come back as kSharingViolation, which only the portable seam sees:
// it waits a little for a brief holder and otherwise reports kAccessDenied.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os/os_file.h"

namespace brax::os {

// Walks the program's name (either separator, "NUL" for the null device,
// found case-blind where the file system is not) once, to the place of
// the file: where the platform follows symbolic links itself, of what they
// reach. 0, or the error of an open by that name: kNameTooLong when it
// does not fit, kDeviceFailure when a folder could not be read to find it,
// kAccessDenied for a link that is not followed. On success the place holds
// what releasePlace gives back.
std::uint16_t platformName(const char* name, Place& place);

// Gives back what platformName took (the folder's handle); an empty place
// stays empty.
void releasePlace(Place& place);

// One open of the file at `place` exclusively, as openFile describes; mode
// is never replaceWrite. A file another program holds (a lock, a sharing
// violation, for reading also a writer elsewhere) gives kSharingViolation.
// Where a link took the file's name since the walk, the place becomes what
// it reaches, as the walk would have followed it.
std::uint16_t openOnce(Place& place, OpenMode mode, Handle* handle);

// Releases a handle this seam opened (kNoHandle: nothing). Whether a file
// may be released at all is os_file.cpp's to say (File::borrowed).
void releaseHandle(Handle handle);

// The pauses between tries at a file another program holds: about two
// seconds in all, so a scanner or a backup agent that opens a list for a
// moment is waited out, and a program that keeps it is not.
inline constexpr int kBriefHoldPauses[] = {1,   2,   5,   10,  20,  40,  60,  80,  100, 100, 100, 100, 100,
                                           100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};

// Waits about `milliseconds`; a stop request may end the wait early.
void pauseMilliseconds(int milliseconds);

// Waits out a file another program holds for a moment: calls `attempt`
// until it returns false (done, or failed for another reason than the
// holder), pausing between tries as kBriefHoldPauses says, and once more
// after the last pause. A stop request ends the pauses: one last try is
// made and its answer stands. True when the file was still held at the
// last try.
bool waitOutBriefHolder(bool (*attempt)(void* context), void* context);

// The same for a lambda returning true while the file is held.
template <typename Attempt>
bool waitOutBriefHolder(const Attempt& attempt) {
  return waitOutBriefHolder([](void* context) { return (*static_cast<const Attempt*>(context))(); },
                            const_cast<Attempt*>(&attempt));
}

// Starts writing `length` bytes of the file from `offset` to the disk and
// returns without waiting for them, so that a later sync of the file waits
// for little. A hint: where the platform has no such call, or the call
// fails, nothing happens (the sync reports what matters).
void startWriteback(Handle handle, std::int64_t offset, std::int64_t length);

}  // namespace brax::os
