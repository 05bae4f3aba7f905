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
  // A Host record met while no zone was known, whose boss address names
  // none either: its Boss record would have no zone, so the list must not
  // be converted. outputLine then holds the record unchanged.
  bool zoneMissing = false;
};

// A zone setting or Zone record that leaves the zone to be found: empty,
// "0" or "DETECT".
bool zoneOpen(std::string_view zone);

// A zone number: ASCII digits only, 1 to 32767.
bool isZoneNumber(std::string_view text);

// Starts a list: the zone comes from the slot's setting, the count from 0.
void startList(ConversionState& state, const BoundedText& zoneSetting);

// Counts the line and sets outputLine. While the zone is open, a Host
// record whose boss address names a zone ("2:250/300") gives its Boss
// record that zone; the list's zone stays open. Returns false when the comment
// filter drops the line (it begins with ';' and comments are not "YES").
bool convertLine(ConversionState& state, const BoundedText& line, const BoundedText& commentsSetting);

}  // namespace brax
