#include "convert/line_conversion.h"

#include "base/ascii.h"
#include "base/checks.h"
#include "convert/boss_node.h"
#include "convert/text_helpers.h"

namespace brax {
namespace {

// Field 1 of the record, the keyword, compared in any letter case.
bool keywordIs(std::string_view field1, std::string_view upperKeyword) {
  if (field1.size() != upperKeyword.size()) return false;
  for (std::size_t i = 0; i < field1.size(); ++i) {
    if (upperAsciiByte(field1[i]) != upperKeyword[i]) return false;
  }
  return true;
}

BoundedText commentedOut(const BoundedText& line) { return BoundedText(";S ") + line.view(); }

}  // namespace

bool zoneOpen(std::string_view zone) { return zone.empty() || zone == "0" || zone == "DETECT"; }

bool isZoneNumber(std::string_view text) {
  if (text.empty()) return false;
  std::int32_t value = 0;
  for (char byte : text) {
    if (byte < '0' || byte > '9') return false;
    value = value * 10 + (byte - '0');
    if (value > 32767) return false;
  }
  return value >= 1;
}

void startList(ConversionState& state, const BoundedText& zoneSetting) {
  state.currentZone = zoneSetting;
  state.bytesRead = 0;
  state.zoneMissing = false;
}

bool convertLine(ConversionState& state, const BoundedText& line, const BoundedText& commentsSetting) {
  // The line end counts as two bytes, whatever the input used.
  state.bytesRead = checkedAdd(state.bytesRead, line.length() + 2);

  std::string_view keyword = commaFieldView(line, 1);
  if (keywordIs(keyword, "ZONE")) {
    // A later Zone record, once the zone is fixed, stays a comment too and
    // leaves the zone alone.
    if (zoneOpen(state.currentZone.view())) state.currentZone = commaField(line, 2);
    state.outputLine = commentedOut(line);
  } else if (keywordIs(keyword, "REGION")) {
    state.outputLine = commentedOut(line);
  } else if (keywordIs(keyword, "HOST")) {
    // A Host record that names no node passes unchanged: a reader would
    // file the points after a Boss record without a node under the boss
    // before it.
    BoundedText netNode;
    BoundedText addressZone;
    if (!findBossNode(line, netNode, addressZone)) {
      state.outputLine = line;
    } else if (!zoneOpen(state.currentZone.view())) {
      state.outputLine = BoundedText("Boss,") + state.currentZone.view() + ":" + netNode.view();
    } else if (isZoneNumber(addressZone.view())) {
      // No zone known for the list yet: the boss's own address names one.
      state.outputLine = BoundedText("Boss,") + addressZone.view() + ":" + netNode.view();
    } else {
      // A Boss record without a zone is of no use to any reader.
      state.zoneMissing = true;
      state.outputLine = line;
    }
  } else {
    // Comments, point entries (empty keyword), Pvt records, and every other
    // record (Hub, Hold, Down, ...) pass unchanged, so no point is ever lost.
    state.outputLine = line;
  }

  return !(state.outputLine.first() == ';' && commentsSetting.view() != "YES");
}

}  // namespace brax
