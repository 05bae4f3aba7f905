#include "runtime/startup.h"

int main() { startUp(); }
