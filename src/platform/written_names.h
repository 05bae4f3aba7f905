// The spellings BRAX.CFG gave the names of files. The program works with the
// upper-cased names (they are what the console and the log show); where
// letter case tells files apart, a file that does not exist yet is created
// with the spelling written in BRAX.CFG, so `pnt24_4d.txt` is what a tosser
// looking for `pnt24_4d.txt` finds.
#pragma once

#include <string_view>

#include "base/bounded_text.h"

namespace brax {

// Forgets every spelling: a new reading of the settings begins.
void forgetWrittenNames();

// Remembers that the name the program uses as `used` was written `written`.
// Empty names and names beyond the table's room (far more than one
// configuration holds) are not kept; the first spelling of a name stays.
void rememberWrittenName(const BoundedText& used, const BoundedText& written);

// The spelling written for `used`; null when none was remembered.
const BoundedText* writtenNameOf(std::string_view used);

}  // namespace brax
