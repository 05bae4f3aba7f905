// Calls of the file seam on POSIX as the program makes them: opened the
// same way, and never undone by a signal that interrupts them.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cerrno>

#include "platform/stop_request.h"

namespace brax::os {

// Calls `call` again while it fails with EINTR: a signal that arrives in the
// middle of a call changes nothing. A stop request is the exception: a call
// that waits (a FIFO, a stalled reader, a lock) then fails with EINTR, so
// the run can end.
template <typename Call>
auto uninterrupted(Call call) -> decltype(call()) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR && !stopRequested());
  return result;
}

// The next entry of a listing, read again when a signal interrupted it;
// null at its end or on an error.
inline const dirent* nextEntry(DIR* listing) {
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry != nullptr || errno != EINTR || stopRequested()) return entry;
  }
}

// openat(2) of `name` in the held folder `folder` (AT_FDCWD: the working
// folder), retried on EINTR. A process started with a standard stream
// closed gets that number back; since the standard descriptors are never
// released, a file (and its locks) would stay held for good there, so the
// descriptor moves above them. -1 with errno set on failure.
int openDescriptorAt(int folder, const char* name, int flags, mode_t mode);

// The held folder `folder` (an O_PATH handle will do) opened for reading:
// for listing, locking and syncing it. Its own entry ".", so no name is
// looked up. -1 with errno set on failure.
int readableFolder(int folder);

// A listing of the held folder `folder`; null with errno set on failure.
DIR* openListingAt(int folder);

}  // namespace brax::os
