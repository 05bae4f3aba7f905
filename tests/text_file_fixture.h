// The text file tests name their files by scratch folder paths.
#pragma once

#include <string>
#include <string_view>

#include "base/bounded_text.h"

inline brax::BoundedText nameOf(const std::string& path) { return brax::BoundedText(std::string_view(path)); }
