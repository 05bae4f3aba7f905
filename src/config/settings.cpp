#include "config/settings.h"

#include "base/checks.h"
#include "config/slot_preparation.h"
#include "convert/text_helpers.h"
#include "runtime/file_time.h"
#include "runtime/text_file.h"

namespace brax {

ListSlot& slotOf(RunSettings& settings, int number) {
  checkRange(number, 1, kSlotCount);
  return settings.slots[number - 1];
}

namespace {

// The value is everything after the first space; a line without a space is
// its own value.
BoundedText valueOf(const BoundedText& line) {
  int space = line.find(' ');
  return space == 0 ? line : line.part(space + 1, BoundedText::kCapacity);
}

// The key matches when the line's first bytes, upper-cased, are the key and
// the line holds more than the key alone.
void setWhenKey(const BoundedText& line, const BoundedText& upperLine, const BoundedText& key,
                BoundedText& field) {
  int n = key.length();
  if (line.length() != n && upperLine.part(1, n) == key) field = valueOf(line);
}

}  // namespace

void applySettingLine(RunSettings& settings, const BoundedText& line) {
  BoundedText upperLine = upperAscii(line);
  for (int number = 1; number <= kSlotCount; ++number) {
    ListSlot& slot = slotOf(settings, number);
    BoundedText digit = zeroPad(static_cast<std::uint16_t>(number), 1);
    setWhenKey(line, upperLine, BoundedText("NODELIST3D_") + digit.view(), slot.inputName);
    setWhenKey(line, upperLine, BoundedText("NODELIST4D_") + digit.view(), slot.outputName);
    setWhenKey(line, upperLine, BoundedText("ZONE_") + digit.view(), slot.zone);
    setWhenKey(line, upperLine, BoundedText("COMMENTS_") + digit.view(), slot.comments);
  }
  setWhenKey(line, upperLine, "LOGFILE", settings.logName);
}

void normaliseSettings(RunSettings& settings) {
  for (ListSlot& slot : settings.slots) {
    slot.inputName = trimSpaces(upperAscii(slot.inputName));
    slot.outputName = trimSpaces(upperAscii(slot.outputName));
    slot.zone = trimSpaces(upperAscii(slot.zone));
    slot.comments = trimSpaces(upperAscii(slot.comments));
  }
  settings.logName = trimSpaces(upperAscii(settings.logName));
}

void loadSettings(RunSettings& settings, const SettingsProgress& progress) {
  settings = RunSettings();
  BoundedText path = directoryOf(programPath()) + "BRAX.CFG";
  if (!fileExists(path)) {
    progress.configurationMissing();
    return;
  }
  progress.readingStarted();

  TextFile file;
  bind(file, path);
  openRead(file);
  checkIo();
  BoundedText line;
  for (;;) {
    bool done = atEnd(file);
    checkIo();
    if (done) break;
    readLine(file, line);
    checkIo();
    applySettingLine(settings, line);
  }
  close(file);
  checkIo();

  normaliseSettings(settings);
  progress.stepDone(false);
  prepareSlots(settings, progress.stepDone);
}

}  // namespace brax
