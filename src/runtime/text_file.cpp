// PLACEHOLDER until the text file module lands.
#include "runtime/text_file.h"
#include "runtime/startup.h"
namespace { std::uint16_t pendingCode = 0; }
// Taking the code also resets it to 0, so a caller that needs it twice must keep it; ioPending
// looks without taking.
std::uint16_t ioStatus() { std::uint16_t c = pendingCode; pendingCode = 0; return c; }
// Takes the code through ioStatus, so it is already 0 when fatalRunError ends the run with it;
// with no code pending nothing happens.
void checkIo() { std::uint16_t c = ioStatus(); if (c != 0) fatalRunError(c); }
// One code is held at a time: a second call before ioStatus or checkIo overwrites the first, and
// passing 0 drops a pending code.
void setIoCode(std::uint16_t code) { pendingCode = code; }
bool ioPending() { return pendingCode != 0; }
void bind(TextFile&, const BoundedText&) {}
void openRead(TextFile&) {}
void openWrite(TextFile&) {}
void openAppend(TextFile&) {}
void close(TextFile&) {}
void readLine(TextFile&, BoundedText& line) { line.clear(); }
bool atEnd(TextFile&) { return true; }
void writeText(TextFile&, std::string_view, std::int32_t) {}
void writeChar(TextFile&, char, std::int32_t) {}
void writeInt(TextFile&, std::int32_t, std::int32_t) {}
void writeReal(TextFile&, long double, std::int32_t, std::int32_t) {}
void endLine(TextFile&) {}
void flush(TextFile&) {}
BoundedText realText(long double, std::int32_t) { return {}; }
void bindOpenHandle(TextFile&, os::Handle, FileMode, void (*)(TextFile&), bool) {}
void writeBufferToHandle(TextFile&) {}
void setStandardHandles(os::Handle, os::Handle, os::Handle) {}
void bind(RecordFile&, const BoundedText&) {}
void openRecords(RecordFile&, std::int32_t) {}
std::int32_t recordCount(RecordFile&) { return 0; }
void close(RecordFile&) {}
std::int32_t fileSizeBytes(const BoundedText&) { return 0; }
