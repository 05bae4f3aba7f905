// What the text files and the record files share inside the runtime: the
// standard handles taken at start-up and the file device's close step.
#pragma once

#include "os/os_file.h"

namespace brax {

os::Handle standardHandleFor(os::StandardStream stream);
bool isStandardHandle(os::Handle handle);

// The file close step: releases the handle unless it is a character device,
// whose handle stays open; the handle becomes none either way. Returns the
// error of putting a replacement in place.
std::uint16_t releaseFileHandle(os::Handle& handle);

}  // namespace brax
