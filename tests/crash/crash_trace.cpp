/*
 * Turns a recorded run's text trace into Call records, one per line and in the order of the lines.
 * The first word of a line decides which fields are read after it, and a write's bytes are cut
 * from the companion data file by position and length. The first bad line ends the reading, with
 * the calls before it left in the list.
 */
#include "crash_trace.h"

#include <sstream>

#include "support/scratch_folder.h"

namespace crash {

bool readTrace(const std::string& file, std::vector<Call>* calls, std::string* problem) {
  calls->clear();
  std::string text = testsupport::readWholeFile(file);
  std::string data = testsupport::readWholeFile(file + ".data");
  if (text == "<missing>") {
    *problem = "no trace at " + file;
    return false;
  }
  // A missing data file counts as empty, so a trace without written bytes still reads.
  if (data == "<missing>") data.clear();
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    Call call;
    words >> call.kind;
    if (call.kind == "other") {
      words >> call.name;
      calls->push_back(call);
      continue;
    }
    words >> call.inode;
    std::string last;
    if (call.kind == "create") {
      words >> call.name >> call.bits;
    } else if (call.kind == "unlink") {
      words >> call.name;
    } else if (call.kind == "rename") {
      words >> call.name >> call.to;
      call.synced = (words >> last) && last == "synced";
      // Without "synced" at the end, the read above fails the stream; uncleared, that would make
      // the check below refuse the line.
      words.clear();
    } else if (call.kind == "trunc") {
      words >> call.offset;
    } else if (call.kind == "write") {
      std::uint64_t count = 0;
      std::uint64_t at = 0;
      words >> call.offset >> count >> at;
      if (at + count > data.size()) {
        *problem = "the trace's data ends early: " + line;
        return false;
      }
      call.bytes = data.substr(at, count);
      call.synced = (words >> last) && last == "synced";
      words.clear();
    } else if (call.kind == "time") {
      words >> call.seconds >> call.nanos;
    } else if (call.kind == "mode") {
      words >> call.bits;
    }
    if (!words) {
      *problem = "a trace line the model cannot read: " + line;
      return false;
    }
    calls->push_back(call);
  }
  return true;
}

}  // namespace crash
