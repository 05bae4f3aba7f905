// The console: everything written to consoleOut lands in the cells of a
// screen the program keeps itself, at a cursor it keeps itself, so the
// progress line can be rewritten in place and the configuration dots turned
// into stars, also when standard output is redirected.
#pragma once

#include <cstdint>

#include "runtime/screen_model.h"
#include "runtime/text_file.h"

extern TextFile consoleOut;

// Finds the console and binds consoleOut to it. Without any console it
// writes its message on errorOut and ends the run with status 1.
void initConsole();

// The cursor within the window, counted from 1.
int cursorColumn();
int cursorRow();

// Moves the cursor; a position outside the window is ignored.
void moveCursor(int column, int row);

// Brings the real terminal (or the transcript) up to date with what was
// written. Called at the end of the run and before a fatal report.
void presentConsole();

// --- below the interface: the console write and its presenters ------------

// The output and flush step of consoleOut: hands buffer[0, position) to
// consoleWriteBytes and empties the buffer. Never sets an I/O code.
void writeConsoleBuffer(TextFile& file);

// The console write: each byte goes through the byte rule into the screen
// model, then the presenter is told. Does nothing before initConsole.
void consoleWriteBytes(const unsigned char* bytes, std::int32_t count);

// The screen model of this process (sized by initConsole).
ScreenModel& consoleScreen();

// The presenter's part, one per platform (console_posix.cpp): told after
// every console write and cursor move, it presents when a repaint is due.
void presentConsoleIfDue();
