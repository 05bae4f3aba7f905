// What the fault filter on Windows (process/startup_win32.cpp) asks of the
// processor: where a register context runs, how to step from a routine to
// its caller, and how to resume a faulted thread elsewhere. The 64-bit
// build steps with the unwind tables every x86-64 image carries
// (fault_context_x64_win32.cpp); the 32-bit build has none and follows the
// chain of frame pointers (fault_context_x86_win32.cpp, every routine of
// brax built with -fno-omit-frame-pointer).
#pragma once

#include <windows.h>

#include <cstdint>

namespace brax::os {

// The instruction the context is at.
std::uintptr_t contextInstruction(const CONTEXT& context);

// The context of the routine that calls this one, just after the call.
void captureCallerContext(CONTEXT& context);

// One step up the stack: the context becomes that of the caller, its
// instruction the return location. False at the end of the chain.
bool unwindOne(CONTEXT& context);

// The first step up from a fault's context: as unwindOne, but the
// faulting routine may be one that keeps no frame.
bool unwindFault(CONTEXT& context);

// Makes the context resume in `routine`, as if just called there, on the
// stack that ends below `stackTop`.
void resumeIn(CONTEXT& context, void (*routine)(), std::uintptr_t stackTop);

}  // namespace brax::os
