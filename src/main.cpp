#include "run/run_driver.h"
#include "runtime/startup.h"

int main() { brax::startUp(brax::runConversion); }
