/*
 * Passes the command line to startUp, which gets runConversion and answerArguments too.
 */
#include "run/arguments.h"
#include "run/run_driver.h"
#include "process/startup.h"

// If startUp returns, the exit status is 0.
int main(int argc, char** argv) { brax::startUp(brax::runConversion, {argc, argv}, brax::answerArguments); }
