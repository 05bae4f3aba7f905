// Start-up, faults and the process end on Windows.
//
// Faults arrive as exceptions at the top-level filter. The filter takes the
// error location and the callers from the fault's context, then changes the
// context so that the thread resumes in the error path, on a stack of its
// own (after a stack overflow the thread's stack has no room left), and
// continues execution there. The error path never returns: it runs the exit
// sequence and ends the process.
#include <windows.h>

#include "base/error_numbers.h"
#include "base/portability.h"
#include "process/float_setting.h"
#include "process/startup_platform.h"
#include "platform/fault_context_win32.h"
#include "platform/later_windows_calls_win32.h"
#include "platform/stop_request.h"

namespace brax::os {
namespace {

constexpr std::size_t kErrorPathStackSize = 256 * 1024;

struct FaultState {
  FaultRoute route = nullptr;
  // The fault being reported: filled by the filter, read by the error path.
  std::uint16_t number = 0;
  bool resetFloat = false;
  CONTEXT context;
  ErrorSite site;
  // Return location in the routine that called the frame routine: the
  // caller list stops before it.
  std::uintptr_t outerMark = 0;
  // Where the executable was loaded, and where its image says it should
  // be: the report shows addresses as the image has them, which is what
  // addr2line expects.
  std::uintptr_t loadAddress = 0;
  std::uintptr_t imageBase = 0;
  alignas(16) unsigned char errorPathStack[kErrorPathStackSize];
} faults;

struct FaultKind {
  DWORD code;
  std::uint16_t number;
  bool resetFloat;
};

constexpr FaultKind kFaultKinds[] = {
    {STATUS_FLOAT_DIVIDE_BY_ZERO, kDivisionByZero, true},
    {STATUS_INTEGER_DIVIDE_BY_ZERO, kDivisionByZero, false},
    {STATUS_ARRAY_BOUNDS_EXCEEDED, kRangeCheck, false},
    {STATUS_STACK_OVERFLOW, kStackOverflow, false},
    {STATUS_FLOAT_OVERFLOW, kFloatOverflow, true},
    {STATUS_FLOAT_UNDERFLOW, kFloatUnderflow, true},
    {STATUS_FLOAT_INVALID_OPERATION, kInvalidFloatOperation, true},
    {STATUS_FLOAT_STACK_CHECK, kInvalidFloatOperation, true},
    {STATUS_INTEGER_OVERFLOW, kIntegerOverflow, false},
    {STATUS_ACCESS_VIOLATION, kAccessViolation, false},
    // No error number of its own: a denormal operand is reported as 216,
    // the access violation's number, as brax has always reported it. The
    // x87 setting masks it (float_setting.h), so only code that unmasks it
    // meets it.
    {STATUS_FLOAT_DENORMAL_OPERAND, kAccessViolation, true},
    {STATUS_SINGLE_STEP, kProcessorFault, false},
    {STATUS_IN_PAGE_ERROR, kProcessorFault, false},
    {STATUS_ILLEGAL_INSTRUCTION, kProcessorFault, false},
    {STATUS_PRIVILEGED_INSTRUCTION, kProcessorFault, false},
};

// The callers of the routine running in `context`, innermost first, up to
// the frame routine. `faulted`: the context is a fault's, whose routine may
// keep no frame.
void callersFrom(CONTEXT context, bool faulted, ErrorSite& site) {
  site.callerCount = 0;
  bool stepped = faulted ? unwindFault(context) : unwindOne(context);
  while (stepped && site.callerCount < kCallerCapacity && contextInstruction(context) != faults.outerMark) {
    site.callers[site.callerCount++] = codeOffset(contextInstruction(context));
    stepped = unwindOne(context);
  }
}

// Runs on the error path's own stack, entered by the changed context. The
// filter left the fault's context; the callers are found here, where there
// is room.
[[noreturn]] void errorPath() {
  if (faults.resetFloat) loadFloatSetting();
  faults.site.location = codeOffset(contextInstruction(faults.context));
  callersFrom(faults.context, true, faults.site);
  faults.route(faults.number, faults.site);
  endProcess(faults.number);  // the route does not return
}

LONG WINAPI faultFilter(EXCEPTION_POINTERS* pointers) {
  DWORD code = pointers->ExceptionRecord->ExceptionCode;
  const FaultKind* kind = nullptr;
  for (const FaultKind& candidate : kFaultKinds) {
    if (candidate.code == code) kind = &candidate;
  }
  if (kind == nullptr) return EXCEPTION_CONTINUE_SEARCH;
  // The filter itself does as little as it can: after a stack overflow it
  // runs on what is left of the thread's stack.
  CONTEXT& context = *pointers->ContextRecord;
  faults.number = kind->number;
  faults.resetFloat = kind->resetFloat;
  faults.context = context;

  // Resume in the error path, as if called there, with a fresh stack.
  resumeIn(context, &errorPath, reinterpret_cast<std::uintptr_t>(faults.errorPathStack + kErrorPathStackSize));
  return EXCEPTION_CONTINUE_EXECUTION;
}

std::uintptr_t preferredImageBase(std::uintptr_t loadAddress) {
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(loadAddress);
  auto nt =
      reinterpret_cast<const IMAGE_NT_HEADERS*>(loadAddress + static_cast<std::uintptr_t>(dos->e_lfanew));
  return static_cast<std::uintptr_t>(nt->OptionalHeader.ImageBase);
}

}  // namespace

void installFaultHandlers(FaultRoute route) {
  SetUnhandledExceptionFilter(faultFilter);
  faults.route = route;
  faults.loadAddress = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
  faults.imageBase = preferredImageBase(faults.loadAddress);
  // Room on the thread's stack for the filter itself after an overflow
  // (32-bit XP keeps none: the filter does as little as it can).
  guaranteeStack(64 * 1024);
}

BRAX_NOINLINE void markOutermostRoutine() {
  CONTEXT context;
  captureCallerContext(context);
  // Up from here: first the return location in the frame routine, then the
  // one in its caller, where every caller list stops.
  if (unwindOne(context) && unwindOne(context)) faults.outerMark = contextInstruction(context);
}

std::uintptr_t codeOffset(std::uintptr_t address) {
  return address == 0 ? 0 : address - faults.loadAddress + faults.imageBase;
}

void collectCallers(std::uintptr_t frameAddress, ErrorSite& site) {
  CONTEXT context;
  captureCallerContext(context);
  // Up to the routine whose current instruction is frameAddress; its
  // callers follow.
  while (unwindOne(context)) {
    if (contextInstruction(context) == frameAddress) {
      callersFrom(context, false, site);
      return;
    }
  }
  site.callerCount = 0;
}

namespace {

// How long a console event waits for the run to end by itself before the
// main thread's blocked reads and writes are cancelled, and how long it
// waits in all. Windows ends a process this many seconds after a close,
// logoff or shutdown event at the earliest.
constexpr DWORD kCancelAfterMs = 500;
constexpr DWORD kLongestWaitMs = 4500;
constexpr DWORD kWaitStepMs = 50;

struct StopState {
  // The console event plus 1; 0 for none. Written by the handler thread,
  // read by the main thread at its next check.
  volatile LONG request = 0;
  // Set while a list written in place is finished: the stop waits for it.
  volatile LONG held = 0;
  HANDLE mainThread = nullptr;
} stops;

// Runs on a thread of its own, which Windows starts for each console event.
// The run stops at its next line; its frame writes out what the files
// buffer, drops the unfinished list and ends the process through
// endBySignal. This thread waits for that: for a close, logoff or shutdown
// Windows ends the process as soon as the handler returns. A read or write
// that blocks (a pipe whose partner stalls) is cancelled, so it cannot keep
// the stop waiting; where Windows cannot cancel it (XP), the time limit
// below ends the run.
BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  InterlockedCompareExchange(&stops.request, static_cast<LONG>(event) + 1, 0);
  // A list written in place is finished first: nothing is cancelled, and
  // the wait counts only once it is whole. (For a close, logoff or
  // shutdown, Windows itself ends the process after its own time.)
  DWORD waited = 0;
  while (waited < kLongestWaitMs) {
    Sleep(kWaitStepMs);
    if (stops.held != 0) continue;
    waited += kWaitStepMs;
    if (waited >= kCancelAfterMs && stops.mainThread != nullptr) cancelBlockedCall(stops.mainThread);
  }
  // The run did not end in time (it never came back from a call): it ends
  // here, with the old lists whole; the next run removes what it left.
  // Not ExitProcess: the main thread may hold a lock that its clean-up needs.
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;
}

}  // namespace

void installStopSignals() {
  // Cancelling a blocked call needs a real handle of the main thread, with the
  // right to end it.
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &stops.mainThread,
                  THREAD_TERMINATE, FALSE, 0);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

int stopSignal() { return stops.held != 0 ? 0 : static_cast<int>(stops.request); }

bool stopRequested() { return stopSignal() != 0; }

void holdStops(bool held) { InterlockedExchange(&stops.held, held ? 1 : 0); }

// A stopped run ends as Windows ends a process on Ctrl+C when nobody
// handles it, whichever console event stopped it.
void endBySignal(int) { ExitProcess(STATUS_CONTROL_C_EXIT); }

void endProcess(std::uint16_t status) {
  // Windows carries the whole error number.
  ExitProcess(status);
}

}  // namespace brax::os
