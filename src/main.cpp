/*
 * Hands the conversion run to the start-up code.
 */
#include "run/run_driver.h"
#include "process/startup.h"

// Should startUp return, the exit status is 0.
int main() { brax::startUp(brax::runConversion); }
