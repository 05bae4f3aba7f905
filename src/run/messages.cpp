#include "run/messages.h"
#include "run/progress_figure.h"

#include <charconv>
#include <cstdint>

#include "base/checks.h"
#include "base/error_numbers.h"
#include "convert/text_helpers.h"
#include "config/setting_keys.h"
#include "console/console.h"
#include "console/console_presenter.h"
#include "clock/file_time.h"
#include "files/large_buffer.h"
#include "process/program_path.h"
#include "process/startup.h"
#include "run/platform_texts.h"

namespace brax {
namespace {

constexpr std::string_view kVersion = "Quorvatel v0.16-Win32";
constexpr std::string_view kBorder =
    "+ - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - +";

// Notice lines: 79 characters, framed like the title.
// The one on where BRAX.CFG is differs per platform (platform_texts.h).
constexpr std::string_view kNotices[] = {
    "| | Wandelt FidoNet-Punktlisten vom 3D-Format (Fakenet) in das 4D-Format.   | |",
    "| | Freie Software (FREEWARE), ohne jede Gewaehrleistung.                   | |",
};
static_assert(kBorder.size() == 79);
static_assert(kNotices[0].size() == 79 && kNotices[1].size() == 79);

constexpr std::string_view kMonths[12] = {" Jan ", " Feb ", " Mar ", " Apr ", " Mai ", " Jun ",
                                          " Jul ", " Aug ", " Sep ", " Okt ", " Nov ", " Dez "};

void consoleLine(std::string_view text) {
  writeText(consoleOut, text);
  endLine(consoleOut);
  checkIo();
}

// A line put together in memory: up to two names of 255 bytes and the
// words around them. The slot text every place shows is made here alone,
// and a problem line is copied to standard error as the console shows it.
struct LineText {
  char bytes[768];
  std::size_t length = 0;
  void add(std::string_view text) {
    std::size_t room = sizeof bytes - length;
    std::size_t count = text.size() < room ? text.size() : room;
    text.copy(bytes + length, count);
    length += count;
  }
  // "Datei #" + slot + " " + name + tail.
  void addNumber(std::int32_t number) {
    char digits[12];
    auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    add(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  void addSlotText(int slot, const BoundedText& name, std::string_view tail) {
    add("Datei #");
    addNumber(slot);
    add(" ");
    add(name);
    add(tail);
  }
  std::string_view view() const { return std::string_view(bytes, length); }
};

// The slot text on the log or on the console.
void writeSlotText(TextFile& file, int slot, const BoundedText& name, std::string_view tail) {
  LineText text;
  text.addSlotText(slot, name, tail);
  writeText(file, text.view());
}

// The length of "  X " + "Datei #" + slot + " " + name + a tail of `tail`
// bytes, as a console line shows it (slots are 1 to 9: one digit).
std::int32_t slotLineLength(const BoundedText& name, std::int32_t tail) {
  return 4 + 7 + 1 + 1 + name.length() + tail;
}

LogClock logClock = {currentDate, currentTime};

bool sameDay(const LocalDate& a, const LocalDate& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

void writeLogEntry(RunLog& log, char marker) {
  writeChar(log.file, marker);
  writeText(log.file, logStampNow());
}

}  // namespace

void writeBanner() {
  consoleLine("");
  consoleLine(kBorder);
  writeText(consoleOut, "| | BRAX:     ");
  writeText(consoleOut, kVersion);
  writeText(consoleOut, " vom 30.09.2002        | |");
  endLine(consoleOut);
  checkIo();
  consoleLine(kNotices[0]);
  consoleLine(kBorder);
  consoleLine(kConfigurationNotice);
  consoleLine(kNotices[1]);
  consoleLine(kBorder);
  consoleLine("  > Multitasker: Windows 9x/NT/2k/XP");
}

void writeConfigurationReading() {
  writeText(consoleOut, "  > lese Konfiguration [...........]");
  flush(consoleOut);
  checkIo();
  moveCursor(cursorColumn() - 12, cursorRow());
}

void writeProgressMark(bool endOfLine) {
  writeText(consoleOut, "*");
  if (endOfLine) {
    endLine(consoleOut);
  } else {
    flush(consoleOut);
  }
  checkIo();
}

void writeConfigurationMissing(const ConfigurationPlaces& places) {
  constexpr std::string_view kMissing = "  ? Konfigurationsdatei BRAX.CFG nicht gefunden.";
  consoleLine(kMissing);
  LineText line;
  line.add(kMissing);
  line.add(" Gesucht: ");
  if (places.count == 0) line.add("nirgends, der Pfad des Programms ist nicht verwendbar.");
  for (int i = 0; i < places.count; ++i) {
    if (i > 0) line.add(", dann ");
    line.add(shownPath(places.tried[i]));
  }
  copyProblemToErrorStream(line.view());
}

namespace {

// Below 2^50 bytes (1 PiB, far past any list) the extended precision of the
// figure tells every count that is no rounding point from one: the figure
// is off by at most (p + 4) * 2^-62 (p the exact percentage), and a count
// lies at least 0.05 / size from a point, which is more while 100 * count +
// 4 * size stays below 0.05 * 2^62. Beyond it every count is looked at.
constexpr std::int64_t kStepsHoldBelow = std::int64_t{1} << 50;

}  // namespace

ProgressStep progressStep(std::int64_t bytesRead, std::int64_t inputSize) {
  if (inputSize <= 0) return {0, false};
  if (bytesRead >= kStepsHoldBelow || bytesRead <= -kStepsHoldBelow || inputSize >= kStepsHoldBelow) {
    return {0, true};
  }
  std::int64_t scaled = bytesRead * 2000;
  std::int64_t step = scaled / inputSize;
  return {step, step % 2 != 0 && scaled % inputSize == 0};
}

namespace {

// The progress line last written for the current list, and whether writing
// it left the cursor where it started without scrolling the window: then
// writing the same figure again would put the same bytes into the same
// cells and leave the cursor where it is, so it can be left out. A line as
// wide as the window moves down with every rewrite, and a wider one on the
// bottom row scrolls at every rewrite (each leaves a row behind): neither
// is ever left out. Between two rounding points the figure stays the same,
// so most lines need not even compute it.
struct LastProgress {
  BoundedText figure;
  int column = 0;
  int row = 0;
  bool inPlace = false;
  // Where the cursor waits on the last progress line written, and how long
  // that line is: an event written over it is padded to that length, so
  // its row holds the event alone.
  int waitingColumn = 0;
  int waitingRow = 0;
  std::int32_t length = 0;
  // The byte counts that share the step last written and are no rounding
  // point (from inclusive, below exclusive): the line needs no look at all
  // for them, not even a division.
  std::int64_t quietFrom = 0;
  std::int64_t quietBelow = 0;
} lastProgress;

// Keeps the byte counts that share the step last written.
void rememberStep(ProgressStep step, std::int64_t inputSize) {
  lastProgress.quietFrom = 0;
  lastProgress.quietBelow = 0;
  if (inputSize <= 0) {  // every count is step 0, and none a rounding point
    lastProgress.quietFrom = INT64_MIN;
    lastProgress.quietBelow = INT64_MAX;
    return;
  }
  if (step.onPoint) return;
  // Step s begins at ceil(s * size / 2000); only that first count of a
  // step can be a rounding point. Below kStepsHoldBelow the products stay
  // under 2^62.
  auto firstOf = [inputSize](std::int64_t s) { return (s * inputSize + 1999) / 2000; };
  std::int64_t first = firstOf(step.step);
  bool firstOnPoint = progressStep(first, inputSize).onPoint;
  std::int64_t next = firstOf(step.step + 1);
  lastProgress.quietFrom = firstOnPoint ? first + 1 : first;
  lastProgress.quietBelow = next < kStepsHoldBelow ? next : kStepsHoldBelow;
}

}  // namespace

void startProgressLine() {
  lastProgress.inPlace = false;
  lastProgress.length = 0;
}

void writeProgressLine(int slot, const BoundedText& input, std::int64_t bytesRead, std::int64_t inputSize) {
  int column = cursorColumn();
  int row = cursorRow();
  bool inPlace = lastProgress.inPlace && column == lastProgress.column && row == lastProgress.row;
  if (inPlace && bytesRead >= lastProgress.quietFrom && bytesRead < lastProgress.quietBelow) return;
  ProgressStep step = progressStep(bytesRead, inputSize);
  BoundedText figure = progressFigure(bytesRead, inputSize);
  if (inPlace && figure == lastProgress.figure) {
    rememberStep(step, inputSize);
    return;
  }
  std::uint64_t scrolls = consoleScrolls();
  writeText(consoleOut, "  * ");
  writeSlotText(consoleOut, slot, input, " zu ");
  writeText(consoleOut, figure, 5);  // right-aligned in 5 places
  writeText(consoleOut, "% bearbeitet.");
  endLine(consoleOut);
  checkIo();
  // Back onto the line just written, so the next one overwrites it.
  moveCursor(1, cursorRow() - 1);
  lastProgress.figure = figure;
  rememberStep(step, inputSize);
  lastProgress.column = column;
  lastProgress.row = row;
  lastProgress.inPlace = cursorColumn() == column && cursorRow() == row && consoleScrolls() == scrolls;
  lastProgress.waitingColumn = cursorColumn();
  lastProgress.waitingRow = cursorRow();
  std::int32_t figureWidth = figure.length() < 5 ? 5 : figure.length();
  lastProgress.length = slotLineLength(input, 4 + figureWidth + 13);  // " zu ", figure, "% bearbeitet."
}

void writeEndText() { consoleLine("  > Programm beendet."); }

BoundedText logStamp(const LocalDate& date, const LocalTime& time) {
  checkRange(date.month, 1, 12);
  BoundedText stamp = BoundedText(" ") + zeroPad(date.day, 2).view();
  stamp.append(kMonths[date.month - 1]);
  stamp.append(zeroPad(time.hour, 2));
  stamp.append(":");
  stamp.append(zeroPad(time.minute, 2));
  stamp.append(":");
  stamp.append(zeroPad(time.second, 2));
  stamp.append(" BRAX ");
  return stamp;
}

void setLogClock(const LogClock& clock) { logClock = clock; }

BoundedText logStampNow() {
  // Date and time are two readings of the clock. When midnight passes
  // between them, the time is read again: it then belongs to the new date
  // too, and the stamp is never a day ahead or behind.
  LocalDate date = logClock.date();
  LocalTime time = logClock.time();
  LocalDate after = logClock.date();
  if (!sameDay(date, after)) {
    date = after;
    time = logClock.time();
  }
  return logStamp(date, time);
}

void openLog(RunLog& log, const FileName& name) {
  bind(log.file, name.opened);
  openAppend(log.file);
  std::uint16_t status = ioStatus();
  // Only a missing log is created: one that exists but cannot be appended
  // to is never emptied, also when it shows up meanwhile.
  if (status == kFileNotFound && !name.shown.empty()) {
    openNew(log.file);
    status = ioStatus();
  }
  if (status == 0 && !name.shown.empty()) {
    // An entry goes to the OS in one write, also one longer than 256 bytes
    // (a long list name): written through to the disk, it is then whole
    // there or not there at all, and a write that a full disk cut short is
    // taken back out, so the log ends where its last whole entry ends.
    if (isDiskFile(log.file)) {
      takeLargeBuffer(log.file);
      log.file.wholeWrites = true;
    }
    return;
  }
  if (!name.shown.empty()) {
    LineText line;
    line.add("  ! Protokolldatei ");
    line.add(name.shown);
    line.add(" kann nicht erzeugt werden.");
    consoleLine(line.view());
    copyProblemToErrorStream(line.view());
  }
  bind(log.file, "NUL");
  openWrite(log.file);
  checkIo();
}

namespace {

struct EventText {
  char marker;
  std::string_view tail;  // after "Datei #" + slot + " " + name
  bool onConsole;         // a Converted list shows only a line end there
  bool problem;           // copied to standard error for runs nobody watches
  std::string_view more;  // after the slot's number or the zone, for the zone events
};

EventText eventText(RunEvent event) {
  switch (event) {
    case RunEvent::inputNotFound:
      return {'?', " nicht gefunden.", true, true, ""};
    case RunEvent::alreadyConverted:
      return {'*', " war bereits bearbeitet.", true, false, ""};
    case RunEvent::outputNotCreatable:
      return {'!', " kann nicht erzeugt werden.", true, true, ""};
    case RunEvent::converted:
      return {'*', " zu 100.0% bearbeitet.", false, false, ""};
    case RunEvent::zoneUnknown:
      return {'!', ": keine Zone bekannt, ", true, true, " setzen."};
    case RunEvent::zoneNotNumber:
      return {'!', ": Zone ", true, true, " ist keine Zahl."};
    case RunEvent::start:
    case RunEvent::end:
      break;
  }
  return {'>', "", false, false, ""};
}

// Each entry goes to the OS as it is made, so a run that is killed leaves
// the entries of what it did; the log is only ever appended to.
void endEntry(RunLog& log) {
  endLine(log.file);
  checkIo();
  writeOut(log.file);
  checkIo();
}

}  // namespace

void reportEvent(RunLog& log, RunEvent event, int slot, const BoundedText& name, const BoundedText& zone) {
  if (event == RunEvent::start || event == RunEvent::end) {
    // The empty line before each Start sets the runs apart in the log.
    if (event == RunEvent::start) endLine(log.file);
    writeLogEntry(log, '>');
    writeText(log.file, event == RunEvent::start ? "Start, " : "Ende, ");
    writeText(log.file, kVersion);
    writeText(log.file, " FREEWARE");
    endEntry(log);
    return;
  }

  checkRange(slot, 1, 9);
  EventText text = eventText(event);
  LineText entry;
  entry.addSlotText(slot, name, text.tail);
  if (event == RunEvent::zoneUnknown) {
    entry.add(keyOf(SettingField::zone).name);
    entry.addNumber(slot);
  }
  if (event == RunEvent::zoneNotNumber) entry.add(zone);
  entry.add(text.more);
  writeLogEntry(log, text.marker);
  writeText(log.file, entry.view());
  endEntry(log);

  // The console's line, and a problem's copy on standard error.
  LineText line;
  const char prefix[] = {' ', ' ', text.marker, ' '};
  line.add(std::string_view(prefix, sizeof prefix));
  line.add(entry.view());
  if (text.onConsole) {
    bool overProgress = lastProgress.length > 0 && cursorColumn() == lastProgress.waitingColumn &&
                        cursorRow() == lastProgress.waitingRow;
    writeText(consoleOut, line.view());
    if (overProgress) {
      for (auto written = line.length; written < static_cast<std::size_t>(lastProgress.length); ++written) {
        writeChar(consoleOut, ' ');
      }
    }
  }
  lastProgress.length = 0;
  endLine(consoleOut);  // after a Converted list, below its last progress line
  checkIo();
  if (text.problem) copyProblemToErrorStream(line.view());
}

namespace {

// "?" + stamp + text in the log, "  ? " + text on the console and, where
// problems go there, on standard error.
void reportProblem(RunLog& log, std::string_view text) {
  writeLogEntry(log, '?');
  writeText(log.file, text);
  endEntry(log);
  LineText line;
  line.add("  ? ");
  line.add(text);
  consoleLine(line.view());
  copyProblemToErrorStream(line.view());
}

// "BRAX.CFG Datei #n: NODELIST3D_n ohne NODELIST4D_n."
void reportHalfSlot(RunLog& log, int slot, SettingField given, SettingField missing) {
  LineText text;
  text.add("BRAX.CFG Datei #");
  text.addNumber(slot);
  text.add(": ");
  text.add(keyOf(given).name);
  text.addNumber(slot);
  text.add(" ohne ");
  text.add(keyOf(missing).name);
  text.addNumber(slot);
  text.add(".");
  reportProblem(log, text.view());
}

// The widest console line that fits one row of an 80-column screen: a
// line of 80 would leave the cursor on the next row and the line end an
// empty row below it.
constexpr std::size_t kScreenRowText = 79;

}  // namespace

BoundedText lineNotUnderstoodText(std::int32_t number, const BoundedText& line) {
  LineText text;
  text.add("BRAX.CFG Zeile ");
  text.addNumber(number);
  text.add(" nicht verstanden: ");
  std::size_t room = kScreenRowText - 4;  // "  ? " before it on the console
  for (char byte : line.view()) {
    if (text.length >= room) break;
    char shown = static_cast<char>(shownByte(static_cast<unsigned char>(byte)));
    text.add(std::string_view(&shown, 1));
  }
  return BoundedText(text.view());
}

void reportSettingsProblems(RunLog& log, const RunSettings& settings) {
  const SettingsProblems& problems = settings.problems;
  for (int i = 0; i < problems.count; ++i) {
    BoundedText text = lineNotUnderstoodText(problems.lines[i].number, problems.lines[i].text);
    reportProblem(log, text.view());
  }
  if (!problems.fileRead) return;
  bool anyList = false;
  for (const ListSlot& slot : settings.slots) anyList = anyList || !slot.input.shown.empty() || !slot.output.shown.empty();
  if (!anyList) {
    reportProblem(log, "BRAX.CFG nennt keine Liste.");
    return;
  }
  for (int number = 1; number <= kSlotCount; ++number) {
    const ListSlot& slot = settings.slots[number - 1];
    if (!slot.input.shown.empty() && slot.output.shown.empty()) {
      reportHalfSlot(log, number, SettingField::input, SettingField::output);
    } else if (slot.input.shown.empty() && !slot.output.shown.empty()) {
      reportHalfSlot(log, number, SettingField::output, SettingField::input);
    }
  }
}

void closeLog(RunLog& log) {
  close(log.file);
  checkIo();
}

}  // namespace brax
