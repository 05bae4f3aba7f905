#include "config/slot_preparation.h"

#include "base/checks.h"
#include "config/day_number_scan.h"
#include "convert/text_helpers.h"
#include "files/text_file.h"

namespace brax {

BoundedText resolveDayNumber(const BoundedText& inputName) {
  BoundedText stem = inputName.part(1, inputName.length() - 3);
  bool present[kHighestDayNumber + 1];
  if (!scanDayNumbers(stem, present)) {
    for (bool& mark : present) mark = true;
  }
  BoundedText candidate;
  for (int day = kHighestDayNumber; day >= 0; --day) {
    checkRange(day, 0, 65535);
    candidate = stem + zeroPad(static_cast<std::uint16_t>(day), 3).view();
    // The listing only narrows the search; the open decides. A list another
    // program holds is there all the same: taking an older one for it would
    // convert last year's list over this one's.
    if (day == 0 || (present[day] && filePresent(candidate))) break;
  }
  return candidate;
}

void prepareSlots(RunSettings& settings, void (*stepDone)(bool lastStep)) {
  for (ListSlot& slot : settings.slots) {
    if (slot.inputName.length() >= 4 && slot.inputName.view().ends_with(".999")) {
      slot.inputName = resolveDayNumber(slot.inputName);
      stepDone(false);
    }
  }
  // One open per list: a list that another program holds at this moment is
  // not measured (its slot reports it), and the run goes on.
  for (ListSlot& slot : settings.slots) measureFile(slot.inputName, &slot.inputSize);
  stepDone(true);
}

}  // namespace brax
