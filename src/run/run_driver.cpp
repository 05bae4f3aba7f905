#include "run/run_driver.h"

#include <cstring>

#include "base/checks.h"
#include "base/error_numbers.h"
#include "config/setting_keys.h"
#include "config/settings.h"
#include "convert/line_conversion.h"
#include "run/messages.h"
#include "clock/file_time.h"
#include "files/text_file.h"
#include "os/os_file.h"
#include "platform/stop_request.h"

namespace brax {
namespace {

constexpr SettingsProgress kSettingsProgress = {writeConfigurationMissing, writeConfigurationReading,
                                                writeProgressMark};

struct RunState {
  RunSettings settings;
  RunLog log;
  TextFile input;
  TextFile output;
  ConversionState conversion;
};

void closeChecked(TextFile& file) {
  close(file);
  checkIo();
}

// A list written beside the old one that finds no room (a full disk, a
// quota, a file size limit) is dropped: the old list stays, the slot ends
// in its event, and the run goes on. A list written in place has nothing
// to fall back on: its failure stays pending for the check.
bool listDidNotFit(RunState& run, int number, const ListSlot& slot) {
  if (!ioPending() || !replacedWhole(run.output)) return false;
  std::uint16_t code = ioStatus();
  if (!isNoRoom(code)) {
    setIoCode(code);
    return false;
  }
  abandon(run.output);
  ioStatus();
  closeChecked(run.input);
  reportEvent(run.log, RunEvent::outputNotCreatable, number, slot.output.shown);
  return true;
}

// Converts the open input into the created output, line by line. The end
// test comes after each line, so even an empty list yields one line. False
// when the list did not fit (its slot has ended then).
bool convertList(RunState& run, int number, const ListSlot& slot) {
  startList(run.conversion, slot.zone);
  startProgressLine();
  BoundedText line;
  bool done = false;
  while (!done) {
    readLine(run.input, line);
    checkIo();
    // On a disk input a Host record without a zone, which the reading
    // through did not see, passes unchanged: only a list changed meanwhile
    // (by a program that takes no lock) has one, and the new list is then
    // not put in place. An input that was not read through (a device) ends
    // its list here: the new list is dropped.
    bool written = convertLine(run.conversion, line, slot.comments);
    if (run.conversion.zoneMissing && !isDiskFile(run.input)) {
      abandon(run.output);
      ioStatus();
      closeChecked(run.input);
      reportEvent(run.log, RunEvent::zoneUnknown, number, slot.input.shown);
      return false;
    }
    if (written) {
      writeText(run.output, run.conversion.outputLine);
      endLine(run.output);
      if (listDidNotFit(run, number, slot)) return false;
      checkIo();
    }
    writeProgressLine(number, slot.input.shown, run.conversion.bytesRead, slot.inputSize);
    done = atEnd(run.input);
    checkIo();
    checkStop();
  }
  return true;
}

// Converts into the created output and puts it in place.
void convertAndFinish(RunState& run, int number, const ListSlot& slot, DosFileTime inputTime,
                      const os::FileStamp& inputStamp) {
  if (!convertList(run, number, slot)) return;

  writeChar(run.output, '\x1A');
  flush(run.output);
  if (listDidNotFit(run, number, slot)) return;
  checkIo();
  // Every byte reaches the file before its time is set, so no later write
  // changes the time.
  writeOut(run.output);
  if (listDidNotFit(run, number, slot)) return;
  checkIo();

  // A list that another program wrote while it was read is not taken as
  // converted: it counts as not found, as a list held open elsewhere does,
  // the old output stays, and the next run converts it. An output written
  // in place gets a time before its input's, so it cannot look converted.
  if (fileStampOf(run.input) != inputStamp) {
    setFileTime(run.output, earlierDosTime(getFileTime(run.input)));
    abandon(run.output);
    checkIo();
    closeChecked(run.input);
    reportEvent(run.log, RunEvent::inputNotFound, number, slot.input.shown);
    return;
  }

  setFileTime(run.output, inputTime);
  // A list written in place through a private file stands incomplete only
  // while the finished list is copied into it: a stop then waits until it
  // is whole and logged (handleSlot lets it go).
  if (copiedIntoPlace(run.output)) os::holdStops(true);
  close(run.output);  // puts the new list in place of the old
  // A new list that cannot take the old one's place (its folder refused the
  // rename, the disk the last bytes, no room for the copy into a list
  // written in place) is gone; the old list stays. A copy that failed
  // part-way has cut the list: that is the report, as for any failed write
  // to a list written in place.
  std::uint16_t code = ioStatus();
  if (code != 0 && leftCut(run.output)) {
    setIoCode(code);
    checkIo();
  }
  if (code != 0) {
    closeChecked(run.input);
    reportEvent(run.log, RunEvent::outputNotCreatable, number, slot.output.shown);
    return;
  }
  closeChecked(run.input);

  reportEvent(run.log, RunEvent::converted, number, slot.input.shown);
}

// Whether every Boss record of the open input gets a zone: the zone is
// set, or the list is read through once as the conversion would read it,
// up to a Zone record that fixes the zone or to a Host record whose boss
// names none while none is known. The input is then read again from its
// first byte; it is held, so it is the same list. Known before the first
// byte of the output is written, so an output written in place stays as
// it was too. An input that cannot be read twice (a device) is not read
// through: its list is checked as it is converted.
bool everyBossGetsAZone(RunState& run, const ListSlot& slot) {
  if (!zoneOpen(slot.zone.view()) || !isDiskFile(run.input)) return true;
  ConversionState scan;
  startList(scan, slot.zone);
  BoundedText line;
  bool done = false;  // an empty list too gives one line, as in the conversion
  while (!done && !scan.zoneMissing && zoneOpen(scan.currentZone.view())) {
    readLine(run.input, line);
    checkIo();
    convertLine(scan, line, slot.comments);
    done = atEnd(run.input);
    checkIo();
    checkStop();
  }
  readFromStart(run.input);
  checkIo();
  return !scan.zoneMissing;
}

void handleSlot(RunState& run, int number) {
  const ListSlot& slot = slotOf(run.settings, number);
  if (slot.input.shown.empty()) return;
  checkStop();

  // A zone setting that is no zone would give Boss records no reader can
  // use: the old list stays.
  if (!valueFits(SettingField::zone, slot.zone.view())) {
    reportEvent(run.log, RunEvent::zoneNotNumber, number, slot.input.shown, slot.zone);
    return;
  }

  bind(run.input, slot.input.opened);
  openRead(run.input);
  if (ioStatus() != 0) {
    reportEvent(run.log, RunEvent::inputNotFound, number, slot.input.shown);
    return;
  }
  DosFileTime inputTime = getFileTime(run.input);
  os::FileStamp inputStamp = fileStampOf(run.input);

  DosFileTime outputTime = 0;
  bool outputOpen = false;
  if (fileExists(slot.output.opened)) {
    bind(run.output, slot.output.opened);
    openRead(run.output);
    // Held by another program past a brief wait (a scanner, the mailer):
    // this list waits for the next run, the others go on.
    if (ioStatus() != 0) {
      reportEvent(run.log, RunEvent::outputNotCreatable, number, slot.output.shown);
      closeChecked(run.input);
      return;
    }
    outputOpen = true;
    outputTime = getFileTime(run.output);
  }

  // A list counts as converted only when its input has a real time that the
  // output carries; an input without a valid time is always converted.
  if (inputTime != 0 && inputTime == outputTime) {
    reportEvent(run.log, RunEvent::alreadyConverted, number, slot.input.shown);
    closeChecked(run.input);
    if (outputOpen) closeChecked(run.output);
    return;
  }

  if (!everyBossGetsAZone(run, slot)) {
    reportEvent(run.log, RunEvent::zoneUnknown, number, slot.input.shown);
    closeChecked(run.input);
    if (outputOpen) closeChecked(run.output);
    return;
  }

  if (!slot.output.shown.empty()) {
    if (!outputOpen) bind(run.output, slot.output.opened);
    openReplace(run.output);  // closes the output first when it is open
  }
  if (slot.output.shown.empty() || ioStatus() != 0) {
    reportEvent(run.log, RunEvent::outputNotCreatable, number, slot.output.shown);
    closeChecked(run.input);
    return;
  }

  // A list written in place directly (no private file could be made for
  // it) would be left cut by a stop: it is finished first, then the run
  // stops. Only where the input is a disk file too, which always comes to
  // its end: a device or a FIFO may never end, and is stopped at once. A
  // list written through a private file is left as it was by a stop until
  // the finished list is copied into it.
  bool finishFirst = isDiskFile(run.output) && !replacedWhole(run.output) && isDiskFile(run.input);
  if (finishFirst) os::holdStops(true);
  convertAndFinish(run, number, slot, inputTime, inputStamp);
  os::holdStops(false);
}

// Every name BRAX.CFG gives is the sysop's file, whatever it looks like: no
// sweep of a killed run's leftovers removes it.
void keepGivenNames(const RunSettings& settings) {
  static_assert(2 * kSlotCount + 1 <= os::kMostKeptNames);
  auto keep = [](const BoundedText& name) {
    if (name.empty()) return;
    char text[BoundedText::kCapacity + 1];
    std::memcpy(text, name.data(), static_cast<std::size_t>(name.length()));
    text[name.length()] = '\0';
    os::keepFromSweeps(text);
  };
  for (const ListSlot& slot : settings.slots) {
    keep(slot.input.opened);
    keep(slot.output.opened);
  }
  keep(settings.log.opened);
}

}  // namespace

void runConversion() {
  static RunState run;
  writeBanner();
  loadSettings(run.settings, kSettingsProgress);
  keepGivenNames(run.settings);
  openLog(run.log, run.settings.log);
  reportEvent(run.log, RunEvent::start, 0, BoundedText());
  reportSettingsProblems(run.log, run.settings);
  for (int number = 1; number <= kSlotCount; ++number) {
    handleSlot(run, number);
    // A stop that came while a slot waited (for a held list) ends the run
    // here: the End entry belongs to complete runs only.
    checkStop();
  }
  reportEvent(run.log, RunEvent::end, 0, BoundedText());
  closeLog(run.log);
  writeEndText();
}

}  // namespace brax
