// What replacing a list on POSIX (replacement_posix.cpp) asks that only
// Linux answers (replacement_linux.cpp).
#pragma once

#include <sys/stat.h>

namespace brax::os {

// Whether the folder keeps every entry it has (append-only, immutable): a
// new list could not be put in place of the old one.
bool keepsItsEntries(int folder);

// Whether another program has the file `name` in the held folder `folder`
// (`named`, as fstatat found it) open for writing.
bool writtenElsewhere(int folder, const char* name, const struct stat& named);

// Copies the old list's extended attributes to the new one; false when the
// new list would not be what the old one was.
bool copyAttributes(int old, int created);

// Whether the file `name` in the held folder `folder` lies on another mount
// than the folder.
bool mountedOver(int folder, const char* name);

}  // namespace brax::os
