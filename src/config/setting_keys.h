// The keys of BRAX.CFG: one table that reading the settings, the checks of
// what they set and the tests all go by.
#pragma once

#include <cstdint>
#include <string_view>

namespace brax {

// What a key sets, and so what its value may be.
enum class SettingField : std::uint8_t {
  input,     // a file name: the 3D list (".999": the newest day-numbered one)
  output,    // a file name: the 4D list
  zone,      // empty, "0" or "DETECT" (found in the list), or 1 to 32767
  comments,  // "YES" keeps comment lines, anything else drops them
  log,       // a file name: the log
};

struct SettingKey {
  std::string_view name;  // upper case; a slot key is followed by its digit
  int firstSlot;          // 1..9 for a slot key, 0 for a key of the run
  int lastSlot;
  SettingField field;
  std::string_view value;  // what the value may be, as the usage text says it
};

inline constexpr SettingKey kSettingKeys[] = {
    {"NODELIST3D_", 1, 9, SettingField::input, "the 3D list; a name ending in .999: the newest day-numbered one"},
    {"NODELIST4D_", 1, 9, SettingField::output, "the 4D list brax writes"},
    {"ZONE_", 1, 9, SettingField::zone, "the zone, 1 to 32767; DETECT, 0 or nothing: found in the list"},
    {"COMMENTS_", 1, 9, SettingField::comments, "YES keeps comment lines, anything else drops them"},
    {"LOGFILE", 0, 0, SettingField::log, "the log; none given: no log"},
};

inline constexpr bool isSlotKey(const SettingKey& key) { return key.firstSlot != 0; }

// The key of a field, for the texts that name one ("NODELIST4D_").
const SettingKey& keyOf(SettingField field);

// Whether `value` (upper case, no outer blanks) is one the key's field
// takes. Only a zone can be wrong: names are looked for when used, and a
// comments value other than "YES" says no.
bool valueFits(SettingField field, std::string_view value);

// Whether a line looks like a setting: its first word, after any blanks,
// begins with a key's name in any letter case. Such a line that sets
// nothing is a sysop's mistake.
bool looksLikeSetting(std::string_view line);

}  // namespace brax
