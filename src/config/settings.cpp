#include "config/settings.h"

#include "base/checks.h"
#include "config/opened_name.h"
#include "config/setting_keys.h"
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
// True when the key matched.
bool setWhenKey(const SettingLine& setting, const BoundedText& key, BoundedText& field,
                const BoundedText& absent) {
  int n = key.length();
  if (setting.line.length() <= n || setting.upper.part(1, n) != key) return false;
  if (!isBlank(setting.line.view()[static_cast<std::size_t>(n)])) return false;
  field = setting.cut ? absent : valueAfter(setting.line, n);
  return true;
}

// A name keeps the value as written in both forms until it is normalised.
bool setNameWhenKey(const SettingLine& setting, const BoundedText& key, FileName& name, const FileName& absent) {
  if (!setWhenKey(setting, key, name.shown, absent.shown)) return false;
  name.opened = name.shown;
  return true;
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

namespace {

// The name a key sets in `settings` (slot `number`); null for a key that
// sets a text.
template <typename Settings>
auto* nameField(Settings& settings, SettingField field, int number) {
  auto& slot = settings.slots[number > 0 ? number - 1 : 0];
  switch (field) {
    case SettingField::input:
      return &slot.input;
    case SettingField::output:
      return &slot.output;
    case SettingField::log:
      return &settings.log;
    case SettingField::zone:
    case SettingField::comments:
      break;
  }
  return static_cast<decltype(&slot.input)>(nullptr);
}

template <typename Settings>
auto& textField(Settings& settings, SettingField field, int number) {
  auto& slot = settings.slots[number - 1];
  return field == SettingField::zone ? slot.zone : slot.comments;
}

}  // namespace

bool applySettingLine(RunSettings& settings, const BoundedText& line, bool cut) {
  const SettingLine setting{line, upperAscii(line), cut};
  static const RunSettings absent{};
  bool set = false;
  for (const SettingKey& key : kSettingKeys) {
    for (int number = key.firstSlot; number <= key.lastSlot; ++number) {
      BoundedText name(key.name);
      if (isSlotKey(key)) name.append(zeroPad(static_cast<std::uint16_t>(number), 1));
      bool matched = false;
      if (FileName* field = nameField(settings, key.field, number)) {
        matched = setNameWhenKey(setting, name, *field, *nameField(absent, key.field, number));
      } else {
        matched = setWhenKey(setting, name, textField(settings, key.field, number),
                             textField(absent, key.field, number));
      }
      set = set || (matched && !cut);
    }
  }
  return set;
}

void noteLineNotUnderstood(SettingsProblems& problems, std::int32_t number, const BoundedText& line, bool set) {
  if (set || !looksLikeSetting(line.view()) || problems.count == SettingsProblems::kCapacity) return;
  problems.lines[problems.count++] = {number, line};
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

// A name cut short in a deep folder ("BRAX.CF", "BRAX") is not ours to
// read, so such a folder is not looked in.
void addPlace(ConfigurationPlaces& places, const BoundedText& folder) {
  if (folder.length() + 8 > BoundedText::kCapacity) return;
  places.tried[places.count++] = folder + "BRAX.CFG";
}

}  // namespace

ConfigurationPlaces configurationPlaces() {
  // A program path that could not be had whole names no folder: the
  // working folder's BRAX.CFG is not someone else's to take. Started by a
  // bare name, brax names no folder of its own: an installed brax then
  // reads the system's BRAX.CFG.
  ConfigurationPlaces places;
  if (!programPathUsable()) return places;
  addPlace(places, directoryOf(programPath()));
  BoundedText systemFolder = systemConfigFolder();
  if (!systemFolder.empty()) addPlace(places, systemFolder);
  return places;
}

void loadSettings(RunSettings& settings, const SettingsProgress& progress) {
  settings = RunSettings();
  ConfigurationPlaces places = configurationPlaces();
  const BoundedText* path = nullptr;
  for (int i = 0; i < places.count && path == nullptr; ++i) {
    if (fileExists(places.tried[i])) path = &places.tried[i];
  }
  if (path == nullptr) {
    progress.configurationMissing(places);
    return;
  }
  progress.readingStarted();
  settings.problems.fileRead = true;
  readSettingsFile(settings, *path);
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
  std::int32_t number = 0;
  for (;;) {
    bool done = atEnd(file);
    checkIo();
    if (done) break;
    readLine(file, line, cut);
    checkIo();
    ++number;
    noteLineNotUnderstood(settings.problems, number, line, applySettingLine(settings, line, cut));
  }
  close(file);
  checkIo();
  normaliseSettings(settings);
}

}  // namespace brax
