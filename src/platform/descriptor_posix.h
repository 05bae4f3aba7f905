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

// opendir(3), retried on EINTR.
inline DIR* openListing(const char* path) {
  for (;;) {
    DIR* listing = ::opendir(path);
    if (listing != nullptr || errno != EINTR || stopRequested()) return listing;
  }
}

// open(2), retried on EINTR. A process started with a standard stream
// closed gets that number back; since the standard descriptors are never
// released, a file (and its locks) would stay held for good there, so the
// descriptor moves above them. -1 with errno set on failure.
int openDescriptor(const char* path, int flags, mode_t mode);

}  // namespace brax::os
