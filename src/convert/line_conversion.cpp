#include "convert/line_conversion.h"

#include "convert/text_helpers.h"
#include "runtime/startup.h"

namespace {

bool zoneStillOpen(const BoundedText& zone) {
  return zone.empty() || zone.view() == "0" || zone.view() == "DETECT";
}

BoundedText commentedOut(const BoundedText& line) {
  return BoundedText(";S ") + line.view();
}

}  // namespace

void startList(ConversionState& state, const BoundedText& zoneSetting) {
  state.currentZone = zoneSetting;
  state.bytesRead = 0;
}

bool convertLine(ConversionState& state, const BoundedText& line, const BoundedText& commentsSetting) {
  // The line end counts as two bytes, whatever the input used.
  state.bytesRead = checkedAdd(state.bytesRead, checkedAdd(line.length(), 2));

  BoundedText keyword = upperAscii(commaField(line, 1));
  if (keyword.view() == "ZONE") {
    // A later Zone record, once the zone is fixed, stays a comment too and
    // leaves the zone alone.
    if (zoneStillOpen(state.currentZone)) state.currentZone = commaField(line, 2);
    state.outputLine = commentedOut(line);
  } else if (keyword.view() == "REGION") {
    state.outputLine = commentedOut(line);
  } else if (keyword.view() == "HOST") {
    state.outputLine = BoundedText("Boss,") + state.currentZone.view() + ":" +
                       netNodeOf(commaField(line, 3)).view();
  } else {
    // Comments, point entries (empty keyword), Pvt records, and every other
    // record (Hub, Hold, Down, ...) pass unchanged, so no point is ever lost.
    state.outputLine = line;
  }

  return !(state.outputLine.first() == ';' && commentsSetting.view() != "YES");
}

void convertAndWriteLine(ConversionState& state, const BoundedText& line,
                         const BoundedText& commentsSetting, TextFile& output) {
  if (!convertLine(state, line, commentsSetting)) return;
  writeText(output, state.outputLine);
  endLine(output);
  checkIo();
}
