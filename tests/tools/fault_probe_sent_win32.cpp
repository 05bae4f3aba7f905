#include <windows.h>

#include "fault_probe_sent.h"

// A breakpoint is not among the faults the filter converts.
void sendTrap() { RaiseException(STATUS_BREAKPOINT, 0, 0, nullptr); }
// An exception of an application's own: passed on like every unknown code.
void sendAccessFault() { RaiseException(0xE0000001, 0, 0, nullptr); }
