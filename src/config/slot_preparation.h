// Completes the settings: ".999" names resolve to the newest existing
// day-numbered list, and every input's size is recorded.
#pragma once

#include "config/settings.h"

namespace brax {

// `stepDone` is told after each ".999" name and once at the end.
void prepareSlots(RunSettings& settings, void (*stepDone)(bool lastStep));

// The name an input ending in ".999" stands for: the stem with the day
// number 1..366 whose file exists (held by another program counts) and was
// written last, equal file times going to the highest number; else the
// stem with "000".
BoundedText resolveDayNumber(const BoundedText& inputName);

}  // namespace brax
