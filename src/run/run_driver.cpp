// PLACEHOLDER until the run driver lands.
#include "run/run_driver.h"
void runConversion() {}
