#include "platform/fault_context_win32.h"

#include "base/portability.h"

namespace brax::os {

std::uintptr_t contextInstruction(const CONTEXT& context) { return static_cast<std::uintptr_t>(context.Rip); }

BRAX_NOINLINE void captureCallerContext(CONTEXT& context) {
  RtlCaptureContext(&context);
  unwindOne(context);
}

bool unwindOne(CONTEXT& context) {
  DWORD64 imageBase = 0;
  PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr);
  if (function == nullptr) {
    // A leaf routine: the return location is on top of the stack.
    if (context.Rsp == 0) return false;
    context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
    context.Rsp += 8;
  } else {
    void* handlerData = nullptr;
    DWORD64 establisherFrame = 0;
    RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, context.Rip, function, &context, &handlerData,
                     &establisherFrame, nullptr);
  }
  return context.Rip != 0;
}

// A routine without unwind information (a leaf) is stepped over by
// unwindOne already.
bool unwindFault(CONTEXT& context) { return unwindOne(context); }

void resumeIn(CONTEXT& context, void (*routine)(), std::uintptr_t stackTop) {
  stackTop &= ~static_cast<std::uintptr_t>(15);
  context.Rsp = stackTop - 8 - 32;  // a return slot and the callee's home area
  context.Rip = reinterpret_cast<DWORD64>(routine);
}

}  // namespace brax::os
