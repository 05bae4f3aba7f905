// What is not a fault of the program though it looks like one: a signal or
// exception that another party sends. It keeps the platform's default
// handling: no report.
#pragma once

// A breakpoint trap, sent.
void sendTrap();
// An access fault, sent (where the platform can send one).
void sendAccessFault();
