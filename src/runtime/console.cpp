#include "runtime/console.h"

TextFile consoleOut;

// Provisional console: plain standard output, no cursor control. The screen
// model and its presenters replace this.
void initConsole() {
  bindOpenHandle(consoleOut, os::standardHandle(os::StandardStream::output), FileMode::writing,
                 writeBufferToHandle, true);
}

int cursorColumn() { return 1; }
int cursorRow() { return 1; }
void moveCursor(int, int) {}
void presentConsole() {}
