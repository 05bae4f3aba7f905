// The configuration reader over an arbitrary BRAX.CFG: the file is read as
// the run reads it (test for the end, read a line, apply it), each line goes
// through applySettingLine, and the result is compared after every line and
// after normaliseSettings with a model of the key rule written apart: a key
// at the line's first byte in any letter case, the line longer than the
// key, the value everything after the first space (the whole line when it
// has none), a later line replacing an earlier one; normalised values are
// upper case without outer spaces. No value may exceed 255 bytes.
#include <cstdint>
#include <string>

#include "base/bounded_text.h"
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

const char* const kKeyStems[4] = {"NODELIST3D_", "NODELIST4D_", "ZONE_", "COMMENTS_"};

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

void applyKey(const std::string& line, const std::string& key, std::string& field) {
  if (line.size() <= key.size() || upper(line.substr(0, key.size())) != key) return;
  char separator = line[key.size()];
  if (separator != ' ' && separator != '\t') return;
  field = trimmed(line.substr(key.size() + 1), " \t");
}

void applyToModel(Model& model, const std::string& line) {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    for (int key = 0; key < 4; ++key) {
      applyKey(line, kKeyStems[key] + std::to_string(slot + 1), model.slots[slot].fields[key]);
    }
  }
  applyKey(line, "LOGFILE", model.logName);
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
        fuzzsupport::fail(when, kKeyStems[key] + std::to_string(number) + " is '" +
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
  while (!atEnd(file)) {
    readLine(file, line);
    expect(ioStatus() == 0, "readLine left a code");
    expect(count < expectedLines.size() && line.view() == expectedLines[count], "a line differs from the framing");
    ++count;
    applySettingLine(settings, line);
    applyToModel(model, std::string(line.view()));
    compare(settings, model, "a line set other values than the key rule");
  }
  expect(ioStatus() == 0, "atEnd left a code");
  expect(count == expectedLines.size(), "fewer lines than the framing gives");
  close(file);
  expect(ioStatus() == 0, "close failed");

  normaliseSettings(settings);
  normaliseModel(model);
  compare(settings, model, "normalised values differ");
  // Normalising twice changes nothing.
  normaliseSettings(settings);
  compare(settings, model, "normalising again changed values");
  return 0;
}
