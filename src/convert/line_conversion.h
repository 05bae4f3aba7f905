// The rules that turn a 3D point list into the 4D form, one line at a time:
// Zone and Region records become ";S " comments, a Host record that names
// its boss node becomes a "Boss,zone:net/node" record, everything else
// passes unchanged.
#pragma once

#include <cstdint>

#include "base/bounded_text.h"

namespace brax {

struct ConversionState {
  BoundedText currentZone;     // the zone written into Boss records
  BoundedText outputLine;      // what the current input line turns into
  std::int64_t bytesRead = 0;  // lists of 2 GiB and more count whole
};

// Starts a list: the zone comes from the slot's setting, the count from 0.
void startList(ConversionState& state, const BoundedText& zoneSetting);

// Counts the line and sets outputLine. Returns false when the comment
// filter drops the line (it begins with ';' and comments are not "YES").
bool convertLine(ConversionState& state, const BoundedText& line, const BoundedText& commentsSetting);

}  // namespace brax
