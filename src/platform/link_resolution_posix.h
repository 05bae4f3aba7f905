// Symbolic links on the way to a file, followed by brax itself: so that an
// output reached through a link is replaced at its target (the link stays a
// link), and so that a link planted in a shared folder is never followed,
// whatever the kernel's fs.protected_symlinks says.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

namespace brax::os {

// At most this many links on the way to one file, as the kernel allows.
constexpr int kMostLinksFollowed = 40;

// Whether the link `link` (its lstat), lying in `folder`, may be followed:
// outside a sticky world-writable folder always; inside one only when the
// link belongs to brax's effective user or to the folder's owner (the
// kernel's protected_symlinks rule). False also when the folder cannot be
// asked.
bool mayFollowLink(const char* folder, const struct stat& link);

// Rewrites `path` (capacity bytes) into the name of what it reaches: every
// symbolic link along it, in folders and at its end, is replaced by what it
// names (a relative link relative to its own folder), up to
// kMostLinksFollowed. Names that do not exist are kept as written, so a
// dangling link becomes the name of its target. Links in /proc (which name
// open files, not paths) are left for the kernel. 0, or kAccessDenied at a
// link mayFollowLink refuses, or the error the kernel would give (a loop, a
// name too long, a folder that cannot be searched).
std::uint16_t followLinks(char* path, std::size_t capacity);

}  // namespace brax::os
