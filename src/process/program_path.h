// The program's own path, where BRAX.CFG is looked for, and the division of
// a path into folder, name and extension. None of these raises an error or
// touches the pending I/O code.
#pragma once

#include "base/bounded_text.h"

namespace brax {

// Asked of the platform once at start-up; programPath() returns it after.
void captureProgramPath();
BoundedText programPath();
// False when the platform could not give the whole path (it was longer
// than 255 bytes): nothing is to be looked for beside it.
bool programPathUsable();
// Where BRAX.CFG is looked for when none lies beside a program started by
// its bare name (<sysconfdir>/brax/, ending with a separator); empty when
// it was started by a path, or on a platform without such a folder.
BoundedText systemConfigFolder();

struct SplitPath {
  BoundedText directory;  // ends with the last backslash
  BoundedText name;
  BoundedText extension;  // from the last '.', the '.' included
};
SplitPath splitPath(const BoundedText& path);

// A path as the OS spells it, for a sysop to find: both '\\' and '/' become
// the platform's folder separator (brax names folders with '\\' inside).
BoundedText shownPath(const BoundedText& path);

// The directory part of a path, ending with its last backslash.
BoundedText directoryOf(const BoundedText& path);

// splitPath with the drive rule ("C:" starts the directory) on or off;
// splitPath uses it as the platform's names do.
SplitPath splitPathWith(const BoundedText& path, bool driveRule);

}  // namespace brax
