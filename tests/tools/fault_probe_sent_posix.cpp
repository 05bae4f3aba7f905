/*
 * Sends each signal to the process itself, without a faulting instruction.
 */
#include <signal.h>
#include <unistd.h>

#include "fault_probe_sent.h"

void sendTrap() { raise(SIGTRAP); }
void sendAccessFault() { kill(getpid(), SIGSEGV); }
