// The run's settings: nine list slots and the log name, read from BRAX.CFG
// beside the executable.
#pragma once

#include <cstdint>

#include "base/bounded_text.h"

namespace brax {

constexpr int kSlotCount = 9;

// A file BRAX.CFG names, in its two forms. `shown` is what the console and
// the log show: upper case, no outer spaces. `opened` is what is opened or
// created: on Linux the spelling BRAX.CFG gave (no outer spaces), so a new
// list has the name a tosser looks for; on Windows the shown name. Before
// normaliseSettings both hold the value as written.
struct FileName {
  BoundedText shown;
  BoundedText opened;
};

struct ListSlot {
  FileName input;              // the 3D list
  FileName output;             // the 4D list
  BoundedText zone;            // a zone number, "DETECT", or empty
  BoundedText comments;        // "YES" keeps comment lines
  std::int64_t inputSize = 0;  // bytes; lists of 2 GiB and more too
};

// A line of BRAX.CFG that looks like a setting (a key's name, in any
// letter case, begins its first word) and sets nothing: a blank before the
// key, no blank after it, a slot out of range, a cut line.
struct UnderstoodNot {
  std::int32_t number = 0;  // counted from 1
  BoundedText text;         // as written (the 255 bytes read)
};

// What the run reports about BRAX.CFG once its log is open: the lines
// above (the first kCapacity of them), and whether a file was read at all.
struct SettingsProblems {
  static constexpr int kCapacity = 32;
  UnderstoodNot lines[kCapacity];
  int count = 0;
  bool fileRead = false;
};

struct RunSettings {
  ListSlot slots[kSlotCount];
  FileName log = {"NUL", "NUL"};
  SettingsProblems problems;
};

// The slot with number 1..9.
ListSlot& slotOf(RunSettings& settings, int number);

// The BRAX.CFG paths looked at, in order, when none was found: beside the
// executable, then the system's folder where that applies. None when the
// program path gave no usable folder.
struct ConfigurationPlaces {
  BoundedText tried[2];
  int count = 0;
};

// Where BRAX.CFG is looked for, in order: beside the executable, then
// (started by a bare name, on a system that has one) the system's folder.
// None when the program path gave no usable folder.
ConfigurationPlaces configurationPlaces();

// What the console shows while the settings are read. The run supplies the
// texts; reading the settings only says when.
struct SettingsProgress {
  void (*configurationMissing)(const ConfigurationPlaces& places);
  void (*readingStarted)();         // "[...........]": one dot per mark to come
  void (*stepDone)(bool lastStep);  // one mark; the last one ends the line
};

// Reads BRAX.CFG from the executable's directory (for a program started by
// a bare name without one there, from the system's folder) into fresh
// settings and prepares the slots. A missing file gives its message and empty slots;
// failures while reading an existing file end the run.
void loadSettings(RunSettings& settings, const SettingsProgress& progress);

// Reads the settings file at `path` into `settings` and normalises them;
// every step checked.
void readSettingsFile(RunSettings& settings, const BoundedText& path);

// One configuration line: a key at its first byte, a space or TAB, the
// value (outer spaces and TABs taken off). A key not followed by a blank
// sets nothing.
// A `cut` line (longer than the 255 bytes read) sets its key back to the
// default, as if the key were absent: its cut value is never used.
// True when the line set a key (a cut line sets none).
bool applySettingLine(RunSettings& settings, const BoundedText& line, bool cut = false);

// Keeps line `number` of BRAX.CFG when it looks like a setting but set
// nothing (`set` false).
void noteLineNotUnderstood(SettingsProblems& problems, std::int32_t number, const BoundedText& line, bool set);

// Upper case and no outer spaces for every text of the settings, and each
// name's opened form.
void normaliseSettings(RunSettings& settings);

// The opened form of the first name of the settings (slot by slot, input
// before output, the log last) shown as `shown`; `shown` itself when none
// is. Names the program takes as one (the same but for letter case) open
// one file: the first spelling BRAX.CFG gave.
BoundedText openedNameOf(const RunSettings& settings, const BoundedText& shown);

}  // namespace brax
