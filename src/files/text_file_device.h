// What the text files and the record files share inside files/: the
// standard handles taken at start-up, the steps chosen by a file's kind, and
// the file close step.
#pragma once

#include "files/text_file.h"
#include "os/os_file.h"

namespace brax {

// Makes `file` the standard stream as start-up (or a test) set it.
void takeStandardStream(os::StandardStream stream, os::File& file);

// The input step of a file open for reading, the output step of one open
// for writing, as its kind (TextFile::kind) chooses them.
void transferBuffer(TextFile& file);

// The file close step: releases the file unless it is a character device,
// whose handle stays open; the file is empty either way. Returns the error
// of putting a replacement in place.
std::uint16_t releaseFileHandle(os::File& file);

}  // namespace brax
