// Start-up, faults and the process end on POSIX.
//
// Faults arrive as signals. The handler runs on an alternate stack of its
// own, so a stack overflow can be reported too, and it never returns: it
// runs the exit sequence right there and ends the process. While it runs,
// every fault signal is blocked, so a second fault inside the exit sequence
// lets the kernel end the process instead of looping.
#include <execinfo.h>
#include <link.h>
#include <signal.h>
#include <sys/time.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstddef>

#include "base/error_numbers.h"
#include "base/portability.h"
#include "platform/descriptor_posix.h"
#include "platform/fault_context_linux.h"
#include "process/float_setting.h"
#include "process/startup_platform.h"
#include "platform/stop_request.h"

namespace brax::os {
namespace {

constexpr int kFaultSignals[] = {SIGFPE, SIGSEGV, SIGBUS, SIGILL, SIGTRAP};

// Big enough for the exit sequence and the unwinder, sanitizers included.
constexpr std::size_t kAltStackSize = 256 * 1024;

// The handler's own frames, the signal trampoline and the error frame come
// before the callers in a backtrace.
constexpr int kFrameCapacity = kMaxCallers + 16;

// The main stack's guard gap the kernel keeps below it; a fault in there is
// a stack overflow.
constexpr std::uintptr_t kStackGuardGap = 1024 * 1024;

struct FaultState {
  FaultRoute route = nullptr;
  alignas(16) unsigned char altStack[kAltStackSize];
  void* frames[kFrameCapacity];
  // Return location in the routine that called the frame routine: the
  // caller list stops before it.
  void* outerMark = nullptr;
  // Load address of the executable: the report shows offsets from it,
  // which are the addresses addr2line expects (also for a
  // position-independent executable).
  std::uintptr_t loadBias = 0;
  // The main stack's range with its guard gap.
  std::uintptr_t stackGuardLow = 0;
  std::uintptr_t stackHigh = 0;
} faults;

int takeFirstObject(dl_phdr_info* info, std::size_t, void* bias) {
  *static_cast<std::uintptr_t*>(bias) = info->dlpi_addr;  // the main program comes first
  return 1;
}

void findStackRange() {
  std::uintptr_t lowest = 0;
  std::size_t size = 0;
  if (!mainStack(&lowest, &size)) return;
  faults.stackGuardLow = lowest > kStackGuardGap ? lowest - kStackGuardGap : 0;
  faults.stackHigh = lowest + size;
}

bool onStackGuard(const void* faultAddress) {
  auto address = reinterpret_cast<std::uintptr_t>(faultAddress);
  return address >= faults.stackGuardLow && address < faults.stackHigh;
}

bool isFloatKind(int code) {
  return code == FPE_FLTDIV || code == FPE_FLTOVF || code == FPE_FLTUND || code == FPE_FLTINV ||
         code == FPE_FLTSUB;
}

// The error number of a fault, 0 for a signal that keeps its default action.
std::uint16_t faultNumber(int signal, const siginfo_t& info) {
  if (info.si_code <= 0) return 0;  // sent by a process, not a fault
  switch (signal) {
    case SIGFPE:
      switch (info.si_code) {
        case FPE_FLTDIV:
        case FPE_INTDIV:
          return kDivisionByZero;
        case FPE_FLTOVF:
          return kFloatOverflow;
        case FPE_FLTUND:
          return kFloatUnderflow;
        case FPE_FLTINV:
        case FPE_FLTSUB:
          return kInvalidFloatOperation;
        case FPE_INTOVF:
          return kIntegerOverflow;
        default:
          return 0;
      }
    case SIGSEGV:
      return onStackGuard(info.si_addr) ? kStackOverflow : kAccessViolation;
    case SIGBUS:
    case SIGILL:
    case SIGTRAP:
      return kProcessorFault;
    default:
      return 0;
  }
}

void passOn(int signal, const siginfo_t& info) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  // A fault repeats when the handler returns; a sent signal is sent again
  // and arrives once the handler has returned.
  if (info.si_code <= 0) raise(signal);
}

void onFault(int signal, siginfo_t* info, void* context) {
  std::uint16_t number = faultNumber(signal, *info);
  if (number == 0) {
    passOn(signal, *info);
    return;
  }
  // The kernel hands every handler a fresh floating-point unit, with all
  // exceptions masked; the error path runs under the program's setting.
  loadFloatSetting();
  std::uintptr_t interrupted = 0;
  std::uintptr_t location = 0;
  faultAddresses(*static_cast<const ucontext_t*>(context), signal == SIGFPE && isFloatKind(info->si_code),
                 interrupted, location);
  static ErrorSite site;
  collectCallers(interrupted, site);
  site.location = codeOffset(location);
  faults.route(number, site);
  endProcess(number);  // the route does not return
}

}  // namespace

void installFaultHandlers(FaultRoute route) {
  faults.route = route;
  stack_t alternate{};
  alternate.ss_sp = faults.altStack;
  alternate.ss_size = sizeof faults.altStack;
  sigaltstack(&alternate, nullptr);

  struct sigaction action {};
  action.sa_sigaction = onFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : kFaultSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kFaultSignals) sigaction(signal, &action, nullptr);

  // A write to a pipe nobody reads, and a write beyond the file size limit
  // (ulimit -f), fail with a short write (code 101), as on Windows, instead
  // of killing the process without a report.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);

  dl_iterate_phdr(takeFirstObject, &faults.loadBias);
  findStackRange();
}

BRAX_NOINLINE void markOutermostRoutine() {
  // Also the first backtrace() of the process: it loads what the unwinder
  // needs now, so the one in an error path allocates nothing. The frame
  // routine is found by its return location rather than by a fixed depth:
  // a sanitizer's interceptor adds a frame of its own.
  auto inFrameRoutine = reinterpret_cast<void*>(BRAX_RETURN_ADDRESS());
  int count = backtrace(faults.frames, 8);
  for (int i = 0; i + 1 < count; ++i) {
    if (faults.frames[i] == inFrameRoutine) {
      faults.outerMark = faults.frames[i + 1];
      break;
    }
  }
}

std::uintptr_t codeOffset(std::uintptr_t address) { return address == 0 ? 0 : address - faults.loadBias; }

void collectCallers(std::uintptr_t frameAddress, ErrorSite& site) {
  site.callerCount = 0;
  int count = backtrace(faults.frames, kFrameCapacity);
  int i = 0;
  while (i < count && reinterpret_cast<std::uintptr_t>(faults.frames[i]) != frameAddress) ++i;
  for (++i; i < count && faults.frames[i] != faults.outerMark && site.callerCount < kCallerCapacity; ++i) {
    site.callers[site.callerCount++] = codeOffset(reinterpret_cast<std::uintptr_t>(faults.frames[i]));
  }
}

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t stopRequest = 0;
volatile sig_atomic_t stopsHeld = 0;

// After a stop request, a call that still waits (a stalled reader of a
// FIFO, a device that never answers) is interrupted every 100 ms, so the
// run ends promptly whatever it waits on. The first stop signal is the
// one the run ends by: a later one (systemd's SIGTERM after a Ctrl+C, say)
// changes nothing. The stop handlers block each other, so the test and the
// setting cannot be split.
void onStop(int signal) {
  if (stopRequest != 0) return;
  stopRequest = signal;
  itimerval every{};
  every.it_interval.tv_usec = 100'000;
  every.it_value.tv_usec = 100'000;
  setitimer(ITIMER_REAL, &every, nullptr);
}

void onWake(int) {}

}  // namespace

void installStopSignals() {
  // No SA_RESTART: a stop signal interrupts a call that waits, and the
  // retry loops give up once a stop was asked for.
  struct sigaction wake {};
  wake.sa_handler = onWake;
  sigemptyset(&wake.sa_mask);
  sigaction(SIGALRM, &wake, nullptr);
  for (int signal : kStopSignals) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;  // nohup
    struct sigaction action {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    for (int other : kStopSignals) sigaddset(&action.sa_mask, other);
    sigaction(signal, &action, nullptr);
  }
}

int stopSignal() { return stopsHeld != 0 ? 0 : stopRequest; }

bool stopRequested() { return stopSignal() != 0; }

void holdStops(bool held) { stopsHeld = held ? 1 : 0; }

void endBySignal(int signal) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t unblocked;
  sigemptyset(&unblocked);
  sigaddset(&unblocked, signal);
  sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
  raise(signal);
  _exit(128 + signal);  // not reached: the signal ends the process
}

void endProcess(std::uint16_t status) {
  // An exit status carries 8 bits here; 256 would read as success.
  _exit(status > 255 ? 255 : status);
}

}  // namespace brax::os
