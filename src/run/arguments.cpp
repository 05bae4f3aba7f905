/*
 * Answers a command line that asks for a text instead of a run. The words are taken in order and
 * the first one that calls for an answer settles it: its text goes into a report or error stream,
 * is flushed, and the exit status follows from whether that worked. A return of false leaves the
 * status untouched.
 */
#include "run/arguments.h"

#include <string_view>

#include "config/setting_keys.h"
#include "config/settings.h"
#include "files/text_file.h"
#include "process/program_path.h"
#include "run/platform_texts.h"

namespace brax {

const char kVersionLine[] = BRAX_VERSION_LINE;

namespace {

void line(TextFile& out, std::string_view text) {
  writeText(out, text);
  writeText(out, kTextLineEnd);
}

// What brax does, where this brax looks for BRAX.CFG, the keys.
void writeUsage(TextFile& out) {
  writeText(out, kVersionLine);
  line(out, ": converts FidoNet point lists from the 3D form to the 4D form.");
  line(out, "Usage: brax            converts the lists BRAX.CFG names (no argument needed)");
  writeText(out, "       brax --help     this text (");
  writeText(out, kUsageWords);
  line(out, ")");
  line(out, "       brax --version  the version (-V, -v)");
  ConfigurationPlaces places = configurationPlaces();
  if (places.count == 0) {
    line(out, "BRAX.CFG: looked for nowhere, the program's path is longer than 255 bytes.");
  }
  for (int i = 0; i < places.count; ++i) {
    writeText(out, i == 0 ? "BRAX.CFG is read from " : "  else from ");
    line(out, shownPath(places.tried[i]));
  }
  line(out, "Its keys (n the list's slot, 1 to 9; the value after a space or TAB):");
  for (const SettingKey& key : kSettingKeys) {
    BoundedText name(key.name);
    if (isSlotKey(key)) name.append("n");
    writeText(out, "  ");
    writeText(out, name);
    // Pads the key to 14 places so the values line up: NODELIST3D_n has 12 characters and gets two
    // spaces. A key of 14 or more would get none.
    for (int column = name.length(); column < 14; ++column) writeText(out, " ");
    line(out, key.value);
  }
  line(out, kMoreHelp);
}

bool asksForVersion(std::string_view word) { return word == "-V" || word == "-v" || word == "--version"; }

// The answer's status, or 1 when the text could not be written whole.
std::uint8_t written(TextFile& out, std::uint8_t status) {
  // Flushed before the status is read, so a failure in the last write counts too; it turns 2 into
  // 1 as well as 0.
  writeOut(out);
  return ioStatus() == 0 ? status : 1;
}

}  // namespace

bool answerArguments(const CommandLine& command, std::uint8_t* status) {
  for (int i = 1; i < command.count; ++i) {
    // A string_view must not be built from a null pointer, so a null entry becomes an empty word,
    // which is skipped.
    std::string_view word = command.words[i] != nullptr ? command.words[i] : "";
    if (asksForUsage(word)) {
      writeUsage(reportOut);
      *status = written(reportOut, 0);
      return true;
    }
    if (asksForVersion(word)) {
      line(reportOut, kVersionLine);
      *status = written(reportOut, 0);
      return true;
    }
    // Tested last, because --version begins with '-' too. The emptiness test must precede front().
    if (!word.empty() && word.front() == '-') {
      writeUsage(errorOut);
      *status = written(errorOut, 2);
      return true;
    }
  }
  return false;
}

}  // namespace brax
