// The form in which a file BRAX.CFG names is opened or created: the
// platform's answer (opened_name_posix.cpp, opened_name_win32.cpp).
#pragma once

#include "base/bounded_text.h"

namespace brax {

// `written` is the name as BRAX.CFG gave it, outer spaces taken off.
BoundedText openedSpelling(const BoundedText& written);

}  // namespace brax
