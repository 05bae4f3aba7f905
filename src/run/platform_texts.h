// The few texts that differ between Linux and Windows (platform_texts_posix.cpp,
// platform_texts_win32.cpp).
#pragma once

#include <string_view>

namespace brax {

// The banner's notice line on where BRAX.CFG is: 79 characters, framed.
extern const std::string_view kConfigurationNotice;
// How the lines of the usage and version texts end.
extern const std::string_view kTextLineEnd;
// The usage's last line: where to read more.
extern const std::string_view kMoreHelp;
// The words that ask for the usage: "-h", "--help", "-?" and "/?", on
// Windows "/h" too.
bool asksForUsage(std::string_view word);
// The help words as the usage lists them.
extern const std::string_view kUsageWords;

}  // namespace brax
