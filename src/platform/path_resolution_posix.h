// One walk of the program's file names (written for a case-blind file
// system with '\' as separator) to the place of their file, component by
// component, with handles: each folder on the way is opened from the one
// before it (O_PATH, O_NOFOLLOW), each symbolic link is read through its
// own handle and followed by brax itself, and the walk ends holding the
// folder the file lies in. Nothing after it looks the name up again: a
// folder swapped for a link behind the walk's back is never followed.
#pragma once

#include <cstdint>

#include "platform/place.h"

namespace brax::os {

// At most this many links on the way to one file, as the kernel allows.
constexpr int kMostLinksFollowed = 40;

// Walks `name` to `place`. '\' becomes '/', and "NUL" in any letter case is
// /dev/null. Each component is taken in the exact spelling where it exists,
// else matched case-blind (ASCII) in its folder, the first match in byte
// order. A link, in a folder or at the end, is followed where the link rule
// of shared folders allows it (mayFollowLink), a relative one from its own
// folder, up to kMostLinksFollowed; a dangling link leads to its target's
// place. Links in /proc name open files: the rest is left to the kernel
// (place.kernelFollows). The file's own name that matches nothing is kept
// as written: creating makes it. A name that ends in '/' names a folder:
// its place is that folder's ".", so a file there is ENOTDIR's 3.
// 0, or kPathNotFound for a folder on the way that is missing or no
// folder, kAccessDenied at a link not followed, kDeviceFailure where a
// folder's listing broke off (whether the file exists is not known), or
// the error the kernel gave. On success place.folder is held.
std::uint16_t walkName(const char* name, Place& place);

// The place's name is a symbolic link now (one took the name after the
// walk): walks on from it as walkName would have, the place becoming what
// it reaches. On failure the place is given back (empty).
std::uint16_t walkOnFromLink(Place& place);

// Closes the place's folder; the place is empty then.
void releaseWalkedPlace(Place& place);

}  // namespace brax::os
