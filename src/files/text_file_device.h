// What the text files and the record files share inside files/: the
// standard handles taken at start-up, the steps chosen by a file's kind, and
// the file close step.
#pragma once

#include "files/text_file.h"
#include "os/os_file.h"

namespace brax {

os::Handle standardHandleFor(os::StandardStream stream);
bool isStandardHandle(os::Handle handle);

// The input step of a file open for reading, the output step of one open
// for writing, as its kind (TextFile::kind) chooses them.
void transferBuffer(TextFile& file);

// The file close step: releases the handle unless it is a character device,
// whose handle stays open; the handle becomes none either way. Returns the
// error of putting a replacement in place.
std::uint16_t releaseFileHandle(os::Handle& handle);

}  // namespace brax
