// Files are found whatever their letter case; a new one is created with the
// upper-cased name the console and the log show.
#include "config/opened_name.h"

#include "convert/text_helpers.h"

namespace brax {

BoundedText openedSpelling(const BoundedText& written) { return upperAscii(written); }

}  // namespace brax
