// Opening a descriptor the way every file of the program is opened on POSIX.
#pragma once

#include <sys/types.h>

namespace brax::os {

// open(2), retried on EINTR. A process started with a standard stream
// closed gets that number back; since the standard descriptors are never
// released, a file (and its locks) would stay held for good there, so the
// descriptor moves above them. -1 with errno set on failure.
int openDescriptor(const char* path, int flags, mode_t mode);

}  // namespace brax::os
