// Runs one failure case, named by the first argument, inside the same
// start-up frame as brax, so the end-to-end tests can check how faults and
// failed checks end the process: exit status and report.
#include <climits>
#include <limits>
#include <cstring>

#include "base/checks.h"
#include "fault_probe_sent.h"
#include "process/startup.h"
#include "files/text_file.h"

using namespace brax;

namespace {

volatile long double zero = 0.0L;
volatile long double one = 1.0L;
// The limits of this processor's long double (80 bits on x86, 128 on
// aarch64, 64 on armhf).
volatile long double huge = std::numeric_limits<long double>::max();
volatile long double tiny = std::numeric_limits<long double>::min();
volatile long double denormal = std::numeric_limits<long double>::denorm_min();
volatile long double result = 0.0L;
volatile int sink = 0;
volatile bool deeper = true;

void floatDivide() { result = one / zero; }
void floatInvalid() { result = zero / zero; }
void floatOverflow() { result = huge * huge; }

// Underflow, denormal operands and inexact results are masked: the run goes
// on, with the results the masked responses give.
void floatQuiet() {
  result = tiny * tiny;
  if (result != 0.0L) haltRun(3);
  result = denormal + denormal;
  if (!(result > 0.0L)) haltRun(4);
  result = one / 3.0L;
  if (!(result > 0.333L && result < 0.334L)) haltRun(5);
}

void integerDivide() {
  // In assembly: written in C++ a division by zero would be undefined
  // behaviour, which the sanitizer build reports before it reaches the CPU.
  unsigned int quotient = 1;
#if defined(__x86_64__) || defined(__i386__)
  unsigned int divisor = 0;
  asm volatile("xorl %%edx, %%edx\n\tdivl %1" : "+a"(quotient) : "r"(divisor) : "rdx", "cc");
#endif
  sink = static_cast<int>(quotient);
}

int* volatile badPointer = reinterpret_cast<int*>(16);
void accessViolation() { *badPointer = 1; }

__attribute__((noinline)) void recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (deeper) recurse(depth + 1);
  sink = frame[0];  // keeps the call from becoming a jump
}
void stackOverflow() { recurse(0); }

void illegalInstruction() { __builtin_trap(); }
void breakpointInstruction() {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("int3");
#endif
}

void rangeFails() {
  checkRange(10, 1, 9);
  sink = 1;  // not a tail call, so this routine is the error frame
}
void addOverflows() { sink = static_cast<int>(checkedAdd(INT64_MAX, 1)); }
void ioCodeTwo() {
  setIoCode(2);
  checkIo();
}
void ioCodeAbove255() {
  setIoCode(300);
  checkIo();
}
void completes() {}

// Twenty routines deep before the failure, for the caller list.
void (*leaf)() = nullptr;
__attribute__((noinline)) void nest(int depth) {
  if (depth == 0) {
    leaf();
  } else {
    nest(depth - 1);
  }
  sink = depth;
}
void deepRange() {
  leaf = rangeFails;
  nest(19);
}
void deepAccess() {
  leaf = accessViolation;
  nest(19);
}

struct Case {
  const char* name;
  void (*body)();
};
const Case kCases[] = {
    {"float-divide", floatDivide},     {"float-invalid", floatInvalid},
    {"float-overflow", floatOverflow}, {"float-quiet", floatQuiet},
    {"integer-divide", integerDivide}, {"access", accessViolation},
    {"stack-overflow", stackOverflow}, {"illegal", illegalInstruction},
    {"int3", breakpointInstruction},   {"sent-trap", sendTrap},
    {"sent-segv", sendAccessFault},    {"range", rangeFails},
    {"add-overflow", addOverflows},    {"io-2", ioCodeTwo},
    {"io-300", ioCodeAbove255},        {"completes", completes},
    {"deep-range", deepRange},         {"deep-access", deepAccess},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 120;
  for (const Case& probe : kCases) {
    if (std::strcmp(argv[1], probe.name) == 0) startUp(probe.body);
  }
  return 121;
}
