// Every text the run shows on the console or writes to its log.
#pragma once

#include <cstdint>

#include "base/bounded_text.h"
#include "files/text_file.h"
#include "clock/time_fields.h"
#include "config/settings.h"

namespace brax {

// --- console ---------------------------------------------------------------
void writeBanner();
// "  > lese Konfiguration [...........]" without a line end; the cursor
// then stands on the first dot, which the first mark replaces.
void writeConfigurationReading();
// One "*" over the next dot; with `endOfLine` the configuration line ends.
void writeProgressMark(bool endOfLine);
// The console keeps its short line; the copy on standard error for runs
// nobody watches names the places looked at.
void writeConfigurationMissing(const ConfigurationPlaces& places);
// The progress line of a list being converted, rewritten in place.
// startProgressLine comes before the first line of each list.
void startProgressLine();
void writeProgressLine(int slot, const BoundedText& input, std::int64_t bytesRead, std::int64_t inputSize);
// The figure of the progress line is progressFigure (progress_figure.h).

// Where the progress lies between the points at which its figure changes
// (0.05%, 0.15%, ...: bytesRead * 2000 / inputSize crossing an odd whole
// number). Two readings with the same step, neither on a point, show the
// same figure. A count or size of 2^50 or more counts as on a point: the
// figure's precision no longer tells such counts one step apart.
struct ProgressStep {
  std::int64_t step;
  bool onPoint;
};
ProgressStep progressStep(std::int64_t bytesRead, std::int64_t inputSize);
void writeEndText();

// --- log -------------------------------------------------------------------
struct RunLog {
  TextFile file;
};

enum class RunEvent : std::uint8_t {
  start,
  inputNotFound,
  alreadyConverted,
  outputNotCreatable,
  converted,
  end,
  zoneUnknown,    // a Boss record would have no zone: set ZONE_n
  zoneNotNumber,  // the slot's zone setting is no zone
};

// Opens the log for appending, else creates it, else falls back to the null
// device (with a message when a name was given). Never fails.
// The message shows the name's shown form.
void openLog(RunLog& log, const FileName& name);
// The log entry, then the console line of the event. `name` is the input or
// the output list, as the event concerns; `zone` the zone setting that
// zoneNotNumber shows.
void reportEvent(RunLog& log, RunEvent event, int slot, const BoundedText& name,
                 const BoundedText& zone = BoundedText());

// What BRAX.CFG gave that sets nothing, right after the Start entry: each
// line that looks like a setting and set nothing, then a file naming no
// list, or each slot with an input and no output or the other way round.
// Problem lines: the log, the console, and standard error where problems go
// there.
void reportSettingsProblems(RunLog& log, const RunSettings& settings);

// The text of a problem line about line `number` of BRAX.CFG, `line` as
// written: control bytes shown as '?', cut so that the console's line fits
// one screen row of 80 columns.
BoundedText lineNotUnderstoodText(std::int32_t number, const BoundedText& line);
void closeLog(RunLog& log);

// " 05 Mar 09:04:07 BRAX "
BoundedText logStamp(const LocalDate& date, const LocalTime& time);

// Where the stamps' date and time come from: the local clock, unless a
// test puts a clock of its own there.
struct LogClock {
  LocalDate (*date)();
  LocalTime (*time)();
};
void setLogClock(const LogClock& clock);
// The stamp of now: the date, then the time, both of one day, also when
// midnight passes between the two readings.
BoundedText logStampNow();

}  // namespace brax
