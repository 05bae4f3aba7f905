// The main sequence: banner, settings, log, the nine slots, the end.
#pragma once

void runConversion();
