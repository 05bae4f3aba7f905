// PLACEHOLDER until the file time module lands.
#include "runtime/file_time.h"
// Fixed answers that consult no file, clock or platform: zero times, one constant date,
// default-constructed paths, and setters that do nothing.
DosFileTime getFileTime(const TextFile&) { return 0; }
void setFileTime(const TextFile&, DosFileTime) {}
LocalDate currentDate() { return {1980, 1, 1, 2}; }
LocalTime currentTime() { return {0, 0, 0, 0}; }
void captureProgramPath() {}
BoundedText programPath() { return {}; }
SplitPath splitPath(const BoundedText&) { return {}; }
