// The configuration reader over an arbitrary BRAX.CFG: the file is read as
// the run reads it (test for the end, read a line, apply it), each line goes
// through applySettingLine, and the result is compared after every line and
// after normaliseSettings with a model of the key rule written apart: a key
// at the line's first byte in any letter case, the line longer than the
// key, the value everything after the first space (the whole line when it
// has none), a later line replacing an earlier one; normalised values are
// upper case without outer spaces. No value may exceed 255 bytes. The keys
// (names, slots) come from the program's one table of them; a line that
// looks like a setting (a key's name begins its first word after blanks,
// in any letter case) and sets nothing is kept for the log, with its
// number.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/bounded_text.h"
#include "config/setting_keys.h"
#include "config/settings.h"
#include "fuzz_support.h"
#include "files/text_file.h"

using namespace brax;
using fuzzsupport::expect;

namespace {

struct ModelSlot {
  std::string fields[4];  // input, output, zone, comments
};

struct Model {
  ModelSlot slots[kSlotCount];
  std::string logName = "NUL";
};

// The model's field of a slot key: input, output, zone, comments.
int slotField(SettingField field) { return static_cast<int>(field); }

std::string upper(std::string text) {
  for (char& byte : text) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  }
  return text;
}

std::string trimmed(const std::string& text, const char* blanks = " ") {
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool applyKey(const std::string& line, const std::string& key, std::string& field) {
  if (line.size() <= key.size() || upper(line.substr(0, key.size())) != key) return false;
  char separator = line[key.size()];
  if (separator != ' ' && separator != '\t') return false;
  field = trimmed(line.substr(key.size() + 1), " \t");
  return true;
}

// True when the line set a key.
bool applyToModel(Model& model, const std::string& line) {
  bool set = false;
  for (const SettingKey& key : kSettingKeys) {
    if (!isSlotKey(key)) {
      set = applyKey(line, std::string(key.name), model.logName) || set;
      continue;
    }
    for (int slot = key.firstSlot; slot <= key.lastSlot; ++slot) {
      set = applyKey(line, std::string(key.name) + std::to_string(slot),
                     model.slots[slot - 1].fields[slotField(key.field)]) ||
            set;
    }
  }
  return set;
}

// A key's name at the start of the first word, after spaces and TABs.
bool looksLikeAKey(const std::string& line) {
  std::string word = upper(line.substr(std::min(line.size(), line.find_first_not_of(" \t"))));
  for (const SettingKey& key : kSettingKeys) {
    if (word.rfind(std::string(key.name), 0) == 0) return true;
  }
  return false;
}

void normaliseModel(Model& model) {
  for (ModelSlot& slot : model.slots) {
    for (std::string& field : slot.fields) field = trimmed(upper(field));
  }
  model.logName = trimmed(upper(model.logName));
}

void compare(RunSettings& settings, const Model& model, const char* when) {
  for (int number = 1; number <= kSlotCount; ++number) {
    const ListSlot& slot = slotOf(settings, number);
    const BoundedText* fields[4] = {&slot.input.shown, &slot.output.shown, &slot.zone, &slot.comments};
    for (int key = 0; key < 4; ++key) {
      expect(fields[key]->length() <= BoundedText::kCapacity, "a value over 255 bytes");
      if (fields[key]->view() != model.slots[number - 1].fields[key]) {
        fuzzsupport::fail(when, std::string(kSettingKeys[key].name) + std::to_string(number) + " is '" +
                                    std::string(fields[key]->view()) + "', expected '" +
                                    model.slots[number - 1].fields[key] + "'");
      }
    }
    expect(slot.inputSize == 0, "reading the settings set an input size");
  }
  if (settings.log.shown.view() != model.logName) {
    fuzzsupport::fail(when, "LOGFILE is '" + std::string(settings.log.shown.view()) + "', expected '" +
                                model.logName + "'");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzzsupport::scratchFolder() + "/BRAX.CFG";
  std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzzsupport::writeWholeFile(path, bytes);
  std::vector<std::string> expectedLines = fuzzsupport::referenceLines(bytes, false);

  static RunSettings settings;
  settings = RunSettings();
  Model model;
  compare(settings, model, "the defaults differ");

  TextFile file;
  bind(file, BoundedText(path));
  openRead(file);
  expect(ioStatus() == 0, "openRead failed");
  BoundedText line;
  std::size_t count = 0;
  struct Kept {
    std::int32_t number;
    std::string text;
  };
  std::vector<Kept> kept;
  while (!atEnd(file)) {
    readLine(file, line);
    expect(ioStatus() == 0, "readLine left a code");
    expect(count < expectedLines.size() && line.view() == expectedLines[count], "a line differs from the framing");
    ++count;
    bool set = applySettingLine(settings, line);
    noteLineNotUnderstood(settings.problems, static_cast<std::int32_t>(count), line, set);
    std::string text(line.view());
    expect(set == applyToModel(model, text), "a line set a key the key rule does not, or the other way round", text);
    if (!set && looksLikeAKey(text)) kept.push_back({static_cast<std::int32_t>(count), text});
    compare(settings, model, "a line set other values than the key rule");
  }
  expect(ioStatus() == 0, "atEnd left a code");
  expect(count == expectedLines.size(), "fewer lines than the framing gives");
  close(file);
  expect(ioStatus() == 0, "close failed");

  const int keptCount = static_cast<int>(std::min<std::size_t>(kept.size(), SettingsProblems::kCapacity));
  expect(settings.problems.count == keptCount, "other lines kept as not understood than the rule gives");
  for (int i = 0; i < keptCount; ++i) {
    expect(settings.problems.lines[i].number == kept[static_cast<std::size_t>(i)].number &&
               settings.problems.lines[i].text.view() == kept[static_cast<std::size_t>(i)].text,
           "a line kept as not understood differs", kept[static_cast<std::size_t>(i)].text);
  }

  normaliseSettings(settings);
  normaliseModel(model);
  compare(settings, model, "normalised values differ");
  // Normalising twice changes nothing.
  normaliseSettings(settings);
  compare(settings, model, "normalising again changed values");
  return 0;
}
