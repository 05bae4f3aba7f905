#include "config/slot_preparation.h"

#include "config/day_number_scan.h"
#include "convert/text_helpers.h"
#include "files/text_file.h"

namespace brax {

namespace {

// The newest of the marked day numbers 1..366, equal times going to the
// higher number; 0 when none is left.
int newestMarked(const DayNumberScan& scan) {
  int best = 0;
  for (int day = kHighestDayNumber; day >= 1; --day) {
    if (scan.present[day] && (best == 0 || scan.time[day] > scan.time[best])) best = day;
  }
  return best;
}

}  // namespace

BoundedText resolveDayNumber(const BoundedText& inputName) {
  BoundedText stem = inputName.part(1, inputName.length() - 3);
  DayNumberScan scan;
  if (!scanDayNumbers(stem, scan)) {
    for (bool& mark : scan.present) mark = true;
  }
  // The newest list, not the highest number: after the turn of the year
  // January's list is younger than last December's. Times are compared in
  // the 2-second steps brax keeps; without a listing every time is 0 and the
  // highest number wins.
  for (;;) {
    int day = newestMarked(scan);
    BoundedText candidate = stem + zeroPad(static_cast<std::uint16_t>(day), 3).view();
    // The listing only narrows the search; the open decides. A list another
    // program holds is there all the same: taking an older one for it would
    // convert an old list over the new one.
    if (day == 0 || filePresent(candidate)) return candidate;
    scan.present[day] = false;
  }
}

void prepareSlots(RunSettings& settings, void (*stepDone)(bool lastStep)) {
  for (ListSlot& slot : settings.slots) {
    if (slot.input.shown.length() >= 4 && slot.input.shown.view().ends_with(".999")) {
      // Where BRAX.CFG also names the day-numbered list (another slot's
      // output, say), it opens in that spelling, as names that are one
      // to the program always do.
      BoundedText resolved = resolveDayNumber(slot.input.shown);
      slot.input = {resolved, openedNameOf(settings, resolved)};
      stepDone(false);
    }
  }
  // One open per list: a list that another program holds at this moment is
  // not measured (its slot reports it), and the run goes on.
  for (ListSlot& slot : settings.slots) measureFile(slot.input.opened, &slot.inputSize);
  stepDone(true);
}

}  // namespace brax
