// 32-bit code has no unwind tables: a routine's caller is found through the
// frame pointer. Every routine of brax that calls another keeps one
// (-fno-omit-frame-pointer): EBP points at the caller's saved EBP, with the
// return location above it. GCC gives a leaf routine that needs no stack
// no frame: when such a routine faults, its return location is the top of
// the stack, which the first step recognises by the call before it. A
// routine of the C runtime without a frame in the middle of the chain, or
// a fault in the first instruction of a prologue, hides one caller, never
// more: the chain goes on from the next frame.
#include "platform/fault_context_win32.h"

#include <cstring>

#include "base/portability.h"

namespace brax::os {

namespace {

// The thread's stack, from the thread information block: a frame pointer
// outside it ends the chain instead of being read.
bool onStack(std::uintptr_t address) {
  // The block's own address at FS:0x18, read as NtCurrentTeb reads it (its
  // inline form trips GCC's array bounds check).
  const NT_TIB* tib = nullptr;
  asm("movl %%fs:0x18, %0" : "=r"(tib));
  auto low = reinterpret_cast<std::uintptr_t>(tib->StackLimit);
  auto high = reinterpret_cast<std::uintptr_t>(tib->StackBase);
  return address >= low && address <= high - 8 && address % 4 == 0;
}

// The length of a call through a register or memory (FF /2) that starts
// at `op`, from its ModRM and SIB bytes; 0 when it is none.
int indirectCallLength(const unsigned char* op) {
  if (op[0] != 0xFF || ((op[1] >> 3) & 7) != 2) return 0;
  int mod = op[1] >> 6;
  int rm = op[1] & 7;
  if (mod == 3) return 2;
  int length = 2;
  if (rm == 4) {
    ++length;  // the SIB byte
    if (mod == 0 && (op[2] & 7) == 5) length += 4;
  } else if (mod == 0 && rm == 5) {
    length += 4;  // an absolute address: call *__imp__Name
  }
  if (mod == 1) length += 1;
  if (mod == 2) length += 4;
  return length;
}

// True when `value` is a location in the executable's code just after a
// call: a direct call to a routine that starts at or before `calleeAt`,
// or one through a pointer.
bool isReturnLocation(std::uintptr_t value, std::uintptr_t calleeAt) {
  auto image = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + static_cast<std::uintptr_t>(dos->e_lfanew));
  std::uintptr_t codeBegin = image + nt->OptionalHeader.BaseOfCode;
  std::uintptr_t codeEnd = codeBegin + nt->OptionalHeader.SizeOfCode;
  constexpr std::uintptr_t kLongestCall = 7;
  if (value < codeBegin + kLongestCall || value > codeEnd) return false;
  auto after = reinterpret_cast<const unsigned char*>(value);
  if (after[-5] == 0xE8) {
    std::int32_t displacement = 0;
    std::memcpy(&displacement, after - 4, sizeof displacement);
    std::uintptr_t target = value + static_cast<std::uintptr_t>(static_cast<std::intptr_t>(displacement));
    constexpr std::uintptr_t kLongestLeaf = 64 * 1024;
    return target <= calleeAt && calleeAt - target < kLongestLeaf;
  }
  constexpr int kLengths[] = {2, 3, 4, 6, 7};
  for (int length : kLengths) {
    if (indirectCallLength(after - length) == length) return true;
  }
  return false;
}

}  // namespace

std::uintptr_t contextInstruction(const CONTEXT& context) { return static_cast<std::uintptr_t>(context.Eip); }

BRAX_NOINLINE void captureCallerContext(CONTEXT& context) {
  auto frame = reinterpret_cast<const DWORD*>(__builtin_frame_address(0));
  context.Ebp = frame[0];
  context.Eip = frame[1];
  context.Esp = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(frame + 2));
}

bool unwindOne(CONTEXT& context) {
  std::uintptr_t frame = context.Ebp;
  // Frames lie ever higher on the stack: one at or below the last stack
  // pointer is no frame of a caller.
  if (!onStack(frame) || frame < context.Esp) return false;
  const DWORD* slots = reinterpret_cast<const DWORD*>(frame);
  context.Ebp = slots[0];
  context.Eip = slots[1];
  context.Esp = static_cast<DWORD>(frame + 8);
  return context.Eip != 0;
}

bool unwindFault(CONTEXT& context) {
  if (onStack(context.Esp)) {
    std::uintptr_t top = *reinterpret_cast<const DWORD*>(static_cast<std::uintptr_t>(context.Esp));
    if (isReturnLocation(top, context.Eip)) {
      // A routine without a frame: EBP is still its caller's.
      context.Eip = static_cast<DWORD>(top);
      context.Esp += 4;
      return true;
    }
  }
  return unwindOne(context);
}

void resumeIn(CONTEXT& context, void (*routine)(), std::uintptr_t stackTop) {
  stackTop &= ~static_cast<std::uintptr_t>(15);
  // A return slot, as a call leaves it; the stack aligned to 16 bytes
  // below it, as GCC expects at a routine's entry.
  context.Esp = static_cast<DWORD>(stackTop - 4);
  context.Ebp = 0;
  context.Eip = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(routine));
}

}  // namespace brax::os
