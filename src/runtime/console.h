// The console: everything written to consoleOut lands in the cells of a
// screen the program keeps itself, at a cursor it keeps itself, so the
// progress line can be rewritten in place and the configuration dots turned
// into stars, also when standard output is redirected.
#pragma once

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
