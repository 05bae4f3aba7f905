// What the fault handler on POSIX (process/startup_posix.cpp) asks that
// only Linux answers (fault_context_linux.cpp): where the main thread's
// stack lies, and the instructions in a fault's register context. Another
// Unix answers for its own.
#pragma once

#include <ucontext.h>

#include <cstddef>
#include <cstdint>

namespace brax::os {

// The main thread's stack: its lowest address and its size. False when
// they cannot be had.
bool mainStack(std::uintptr_t* lowest, std::size_t* size);

// The interrupted instruction, and the instruction the error is reported
// at. They differ for an x87 fault (`floatFault`: a floating-point
// SIGFPE), which traps at the next x87 instruction; the unit keeps the
// address of the one that failed. 0 for both where the register layout is
// not known.
void faultAddresses(const ucontext_t& context, bool floatFault, std::uintptr_t& interrupted,
                    std::uintptr_t& location);

}  // namespace brax::os
