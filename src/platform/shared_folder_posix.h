// What brax does in a sticky world-writable folder (like /tmp), where any
// user may plant names: the kernel's protected_symlinks, protected_regular
// and protected_fifos rules, held to whatever the kernel's settings say.
#pragma once

#include <sys/stat.h>

namespace brax::os {

// Whether the link `link` (its lstat), lying in the held folder `folder`,
// may be followed: outside a sticky world-writable folder always; inside
// one only when the link belongs to brax's effective user or to the
// folder's owner. False also when the folder cannot be asked.
bool mayFollowLink(int folder, const struct stat& link);

// Whether the file `file` (its stat), lying in the held folder `folder`,
// may be opened for writing: a regular file or a FIFO in a sticky
// world-writable folder only when it belongs to brax's effective user or
// to the folder's owner (another user planted it there); anything else
// always. False also when the folder cannot be asked.
bool mayOpenForWriting(int folder, const struct stat& file);

}  // namespace brax::os
