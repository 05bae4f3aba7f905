/*
 * Finds a field's key, checks values and recognises setting lines, with the one key table behind
 * lookup and recognition.
 */
#include "config/setting_keys.h"

#include "base/ascii.h"
#include "convert/line_conversion.h"

namespace brax {

// The table lists the fields in their order, one key each.
constexpr bool tableInFieldOrder() {
  int index = 0;
  for (const SettingKey& key : kSettingKeys) {
    if (static_cast<int>(key.field) != index++) return false;
  }
  return true;
}
// keyOf indexes the table by field value, so a row out of order must stop the build.
static_assert(tableInFieldOrder());

const SettingKey& keyOf(SettingField field) { return kSettingKeys[static_cast<std::size_t>(field)]; }

bool valueFits(SettingField field, std::string_view value) {
  if (field != SettingField::zone) return true;
  return zoneOpen(value) || isZoneNumber(value);
}

bool looksLikeSetting(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  std::string_view word = line.substr(start);
  for (const SettingKey& key : kSettingKeys) {
    // The size test keeps the compare inside the line; a prefix is enough, so "zone_12 5" counts
    // though slots end at 9.
    if (word.size() >= key.name.size() && equalCaseBlind(word.data(), key.name.data(), key.name.size())) {
      return true;
    }
  }
  return false;
}

}  // namespace brax
