// PLACEHOLDER until the directory listing is written on top of the name resolution.
#include "config/day_number_scan.h"
bool scanDayNumbers(const BoundedText&, bool (&)[kHighestDayNumber + 1]) { return false; }
