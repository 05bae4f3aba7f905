// The run's settings: nine list slots and the log name, read from BRAX.CFG
// beside the executable.
#pragma once

#include <cstdint>

#include "convert/bounded_text.h"

constexpr int kSlotCount = 9;

struct ListSlot {
  BoundedText inputName;   // the 3D list
  BoundedText outputName;  // the 4D list
  BoundedText zone;        // a zone number, "DETECT", or empty
  BoundedText comments;    // "YES" keeps comment lines
  std::int32_t inputSize = 0;
};

struct RunSettings {
  ListSlot slots[kSlotCount];
  BoundedText logName = "NUL";
};

// The slot with number 1..9.
ListSlot& slotOf(RunSettings& settings, int number);

// Reads BRAX.CFG from the executable's directory into fresh settings and
// prepares the slots. A missing file gives its message and empty slots;
// failures while reading an existing file end the run.
void loadSettings(RunSettings& settings);

// One configuration line: a key at its first byte, a space, the value.
void applySettingLine(RunSettings& settings, const BoundedText& line);

// Upper case and no outer spaces for every text of the settings.
void normaliseSettings(RunSettings& settings);
