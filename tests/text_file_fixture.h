// The text file tests name their files by scratch folder paths.
#pragma once

#include <string>
#include <string_view>

#include "convert/bounded_text.h"

inline BoundedText nameOf(const std::string& path) { return BoundedText(std::string_view(path)); }
