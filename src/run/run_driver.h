// The main sequence: banner, settings, log, the nine slots, the end.
#pragma once

// Kept out of line, so a fatal report always shows the start-up frame as
// its caller, however the build optimises.
[[gnu::noinline]] void runConversion();
