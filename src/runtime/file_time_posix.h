// POSIX-only helpers behind file_time_posix.cpp, open to the tests.
#pragma once

#include "convert/bounded_text.h"

// The target of a symbolic link cut at 255 bytes; empty when it cannot be
// read. The program path comes from /proc/self/exe through it.
BoundedText linkTarget(const char* link);
