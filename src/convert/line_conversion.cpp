#include "convert/line_conversion.h"

#include "base/ascii.h"
#include "base/checks.h"
#include "convert/boss_node.h"
#include "convert/text_helpers.h"

namespace brax {
namespace {

bool zoneStillOpen(const BoundedText& zone) {
  return zone.empty() || zone.view() == "0" || zone.view() == "DETECT";
}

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

void startList(ConversionState& state, const BoundedText& zoneSetting) {
  state.currentZone = zoneSetting;
  state.bytesRead = 0;
}

bool convertLine(ConversionState& state, const BoundedText& line, const BoundedText& commentsSetting) {
  // The line end counts as two bytes, whatever the input used.
  state.bytesRead = checkedAdd(state.bytesRead, line.length() + 2);

  std::string_view keyword = commaFieldView(line, 1);
  if (keywordIs(keyword, "ZONE")) {
    // A later Zone record, once the zone is fixed, stays a comment too and
    // leaves the zone alone.
    if (zoneStillOpen(state.currentZone)) state.currentZone = commaField(line, 2);
    state.outputLine = commentedOut(line);
  } else if (keywordIs(keyword, "REGION")) {
    state.outputLine = commentedOut(line);
  } else if (keywordIs(keyword, "HOST")) {
    // A Host record that names no node passes unchanged: a reader would
    // file the points after a Boss record without a node under the boss
    // before it.
    BoundedText netNode;
    if (findBossNode(line, netNode)) {
      state.outputLine = BoundedText("Boss,") + state.currentZone.view() + ":" + netNode.view();
    } else {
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
