// Letter case tells files apart: a list that does not exist yet is created
// with the spelling BRAX.CFG gave, so `pnt24_4d.txt` is what a tosser
// looking for `pnt24_4d.txt` finds. An existing file is found case-blind
// all the same (platform/path_resolution_posix.h).
#include "config/opened_name.h"

namespace brax {

BoundedText openedSpelling(const BoundedText& written) { return written; }

}  // namespace brax
