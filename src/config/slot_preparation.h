// Completes the settings: ".999" names resolve to the list with the highest
// existing day number, and every input's size is recorded.
#pragma once

#include "config/settings.h"

namespace brax {

// `stepDone` is told after each ".999" name and once at the end.
void prepareSlots(RunSettings& settings, void (*stepDone)(bool lastStep));

// The name an input ending in ".999" stands for: the stem with the highest
// day number 366..1 whose file exists, else the stem with "000".
BoundedText resolveDayNumber(const BoundedText& inputName);

}  // namespace brax
