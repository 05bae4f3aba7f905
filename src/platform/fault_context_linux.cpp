/*
 * Finds the calling thread's stack bounds through pthreads, and reads the instruction addresses
 * out of a saved register context, with the registers chosen by processor at compile time.
 */
#include "platform/fault_context_linux.h"

#include <pthread.h>

namespace brax::os {

// Describes whichever thread calls it, so it gives the main thread's stack only when run there.
bool mainStack(std::uintptr_t* lowest, std::size_t* size) {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return false;
  void* low = nullptr;
  bool found = pthread_attr_getstack(&attributes, &low, size) == 0;
  if (found) *lowest = reinterpret_cast<std::uintptr_t>(low);
  pthread_attr_destroy(&attributes);
  return found;
}

void faultAddresses(const ucontext_t& context, bool floatFault, std::uintptr_t& interrupted,
                    std::uintptr_t& location) {
#if defined(__x86_64__)
  interrupted = static_cast<std::uintptr_t>(context.uc_mcontext.gregs[REG_RIP]);
  location = interrupted;
  constexpr long long kX87Trap = 16;  // #MF
  // Only trap 16 with a nonzero saved address moves location back. If an x87 divide at 0x1000
  // fails and the next x87 instruction, at 0x1006, traps, interrupted is 0x1006 and location
  // 0x1000. An SSE fault has another trap number, so both stay equal.
  if (floatFault && context.uc_mcontext.gregs[REG_TRAPNO] == kX87Trap && context.uc_mcontext.fpregs != nullptr &&
      context.uc_mcontext.fpregs->rip != 0) {
    location = static_cast<std::uintptr_t>(context.uc_mcontext.fpregs->rip);
  }
#elif defined(__i386__)
  interrupted = static_cast<std::uintptr_t>(context.uc_mcontext.gregs[REG_EIP]);
  location = interrupted;
  constexpr int kX87Trap = 16;  // #MF
  // The same choice as on x86-64, with the unit's saved address in ipoff.
  if (floatFault && context.uc_mcontext.gregs[REG_TRAPNO] == kX87Trap && context.uc_mcontext.fpregs != nullptr &&
      context.uc_mcontext.fpregs->ipoff != 0) {
    location = static_cast<std::uintptr_t>(context.uc_mcontext.fpregs->ipoff);
  }
#elif defined(__aarch64__)
  // No floating-point traps here (float_setting.h): the interrupted
  // instruction is the one that failed.
  (void)floatFault;
  interrupted = static_cast<std::uintptr_t>(context.uc_mcontext.pc);
  location = interrupted;
#elif defined(__arm__)
  (void)floatFault;
  interrupted = static_cast<std::uintptr_t>(context.uc_mcontext.arm_pc);
  location = interrupted;
#else
  (void)context, (void)floatFault;
  interrupted = 0;  // no register layout known here: the report lists no callers
  location = 0;
#endif
}

}  // namespace brax::os
