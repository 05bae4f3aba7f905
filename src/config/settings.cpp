#include "config/settings.h"

#include "base/checks.h"
#include "config/opened_name.h"
#include "config/slot_preparation.h"
#include "convert/text_helpers.h"
#include "process/program_path.h"
#include "files/text_file.h"

namespace brax {

ListSlot& slotOf(RunSettings& settings, int number) {
  checkRange(number, 1, kSlotCount);
  return settings.slots[number - 1];
}

namespace {

bool isBlank(char byte) { return byte == ' ' || byte == '\t'; }

// The value is what follows the key and its blank, without the blanks
// (spaces and TABs) at either end: a TAB typed after a key or a TAB left at
// the end of a line is no part of a file name.
BoundedText valueAfter(const BoundedText& line, int keyLength) {
  std::string_view rest = line.view().substr(static_cast<std::size_t>(keyLength) + 1);
  while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
  while (!rest.empty() && isBlank(rest.back())) rest.remove_suffix(1);
  return BoundedText(rest);
}

struct SettingLine {
  const BoundedText& line;
  BoundedText upper;
  bool cut;
};

// The key matches when the line's first bytes, upper-cased, are the key and
// a space or TAB follows it. A line such as "LOGFILE=x" or "NODELIST3D_12 x"
// names no key: taking it would create a file named after the whole line
// or set another slot. A value cut at 255 bytes could name another,
// existing file: the key then counts as absent and the field gets its
// default back.
void setWhenKey(const SettingLine& setting, const BoundedText& key, BoundedText& field,
                const BoundedText& absent) {
  int n = key.length();
  if (setting.line.length() <= n || setting.upper.part(1, n) != key) return;
  if (!isBlank(setting.line.view()[static_cast<std::size_t>(n)])) return;
  field = setting.cut ? absent : valueAfter(setting.line, n);
}

// A name keeps the value as written in both forms until it is normalised.
void setNameWhenKey(const SettingLine& setting, const BoundedText& key, FileName& name, const FileName& absent) {
  setWhenKey(setting, key, name.shown, absent.shown);
  name.opened = name.shown;
}

// Every name of the settings, in the order in which its spelling counts.
template <typename Settings, typename Visit>
void forEachName(Settings& settings, Visit visit) {
  for (auto& slot : settings.slots) {
    visit(slot.input);
    visit(slot.output);
  }
  visit(settings.log);
}

}  // namespace

void applySettingLine(RunSettings& settings, const BoundedText& line, bool cut) {
  const SettingLine setting{line, upperAscii(line), cut};
  const RunSettings defaults{};
  const ListSlot& emptySlot = defaults.slots[0];
  for (int number = 1; number <= kSlotCount; ++number) {
    ListSlot& slot = slotOf(settings, number);
    BoundedText digit = zeroPad(static_cast<std::uint16_t>(number), 1);
    setNameWhenKey(setting, BoundedText("NODELIST3D_") + digit.view(), slot.input, emptySlot.input);
    setNameWhenKey(setting, BoundedText("NODELIST4D_") + digit.view(), slot.output, emptySlot.output);
    setWhenKey(setting, BoundedText("ZONE_") + digit.view(), slot.zone, emptySlot.zone);
    setWhenKey(setting, BoundedText("COMMENTS_") + digit.view(), slot.comments, emptySlot.comments);
  }
  setNameWhenKey(setting, "LOGFILE", settings.log, defaults.log);
}

void normaliseSettings(RunSettings& settings) {
  for (ListSlot& slot : settings.slots) {
    slot.zone = trimSpaces(upperAscii(slot.zone));
    slot.comments = trimSpaces(upperAscii(slot.comments));
  }
  forEachName(settings, [](FileName& name) {
    name.opened = openedSpelling(trimSpaces(name.shown));
    name.shown = trimSpaces(upperAscii(name.shown));
  });
  // Names written twice in different letter case are one name to the
  // program (the console and the log show them alike), so they open one
  // file: the first spelling.
  forEachName(settings, [&settings](FileName& name) { name.opened = openedNameOf(settings, name.shown); });
}

BoundedText openedNameOf(const RunSettings& settings, const BoundedText& shown) {
  const FileName* first = nullptr;
  forEachName(settings, [&](const FileName& name) {
    if (first == nullptr && !shown.empty() && name.shown == shown) first = &name;
  });
  return first != nullptr ? first->opened : shown;
}

namespace {

// Looks for BRAX.CFG in `folder`; a name cut short in a deep folder
// ("BRAX.CF", "BRAX") is not ours to read, so it is not looked at.
bool foundIn(const BoundedText& folder, ConfigurationPlaces& places, BoundedText& path) {
  if (folder.length() + 8 > BoundedText::kCapacity) return false;
  path = folder + "BRAX.CFG";
  places.tried[places.count++] = path;
  return fileExists(path);
}

}  // namespace

void loadSettings(RunSettings& settings, const SettingsProgress& progress) {
  settings = RunSettings();
  // A program path that could not be had whole names no folder: the
  // working folder's BRAX.CFG is not someone else's to take. Started by a
  // bare name, brax names no folder of its own: an installed brax then
  // reads the system's BRAX.CFG.
  ConfigurationPlaces places;
  BoundedText path;
  bool found = false;
  if (programPathUsable()) {
    BoundedText systemFolder = systemConfigFolder();
    found = foundIn(directoryOf(programPath()), places, path) ||
            (!systemFolder.empty() && foundIn(systemFolder, places, path));
  }
  if (!found) {
    progress.configurationMissing(places);
    return;
  }
  progress.readingStarted();
  readSettingsFile(settings, path);
  progress.stepDone(false);
  prepareSlots(settings, progress.stepDone);
}

void readSettingsFile(RunSettings& settings, const BoundedText& path) {
  TextFile file;
  bind(file, path);
  openRead(file);
  checkIo();
  // Editors on Windows may begin the file with a byte order mark; the first
  // key would not be seen behind it.
  skipUtf8Mark(file);
  checkIo();
  BoundedText line;
  bool cut = false;
  for (;;) {
    bool done = atEnd(file);
    checkIo();
    if (done) break;
    readLine(file, line, cut);
    checkIo();
    applySettingLine(settings, line, cut);
  }
  close(file);
  checkIo();
  normaliseSettings(settings);
}

}  // namespace brax
