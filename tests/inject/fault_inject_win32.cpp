// Test-only: linked into brax_sweep.exe (the runtime of brax.exe and this
// object), it makes a chosen Win32 call fail. Before main it points the
// executable's own import table at wrappers for the calls below, so every
// such call the program makes, from any file, goes through a wrapper that
// counts it and, for the chosen call, sets the error and returns what the
// failing call returns. brax.exe itself is untouched.
//
//   BRAX_FAULT=CALL:K:ERROR          the K-th CALL (counted from 1) fails,
//                                    for instance ReadFile:3:ERROR_IO_DEVICE;
//                                    with K+ (MoveFileExW:1+:...) that one
//                                    and every later CALL
//   BRAX_FAULT_THEN=ERROR            and from then on every file call fails
//                                    with ERROR (the disk is gone), so the
//                                    error paths fail too
//   BRAX_FAULT_COUNTS=FILE           at exit, "CALL COUNT" lines, one a call
//   BRAX_STOP=CALL:K[:NAME]          right after the K-th CALL (of those
//                                    whose file name holds NAME, in any
//                                    letter case: CreateFileA only), write the file
//   BRAX_STOP_MARK=FILE              FILE and wait (a minute at most) until a
//                                    console control event (Ctrl+C) reached
//                                    the program's handler: the test presses
//                                    Ctrl+C once the mark is there, so the
//                                    stop lands at that call and no other
//
// Reads and writes on the standard handles are neither counted nor failed:
// the report must get out. CloseHandle closes the handle, then fails. The
// calls brax looks up at run time (those Windows XP lacks, and the native
// calls that stand in for them there) are wrapped where GetProcAddress
// hands them out; the native ones fail with the NTSTATUS of the error.
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "import_slots_win32.h"

namespace {

enum Call {
  kCreateFileA,
  kCreateFileW,
  kReadFile,
  kWriteFile,
  kFlushFileBuffers,
  kSetFilePointer,
  kGetFileType,
  kGetFileSizeEx,
  kGetFileTime,
  kSetFileTime,
  kGetFileInformationByHandle,
  kGetFileInformationByHandleEx,
  kSetFileInformationByHandle,
  kGetFinalPathNameByHandleW,
  kGetFullPathNameW,
  kGetFileAttributesA,
  kFindFirstFileA,
  kFindNextFileA,
  kFindFirstFileW,
  kFindNextFileW,
  kMoveFileExW,
  kNtQueryInformationFile,
  kNtSetInformationFile,
  kGetKernelObjectSecurity,
  kSetKernelObjectSecurity,
  kCloseHandle,
  // The calls above are the file calls; those below are not.
  kGetModuleFileNameA,
  kGetConsoleScreenBufferInfo,
  kGetConsoleMode,
  kWriteConsoleOutputA,
  kScrollConsoleScreenBufferA,
  kSetConsoleCursorPosition,
  kExitProcess,            // not failed: writes the counts
  kGetProcAddress,         // not failed: hands out the wrappers
  kSetConsoleCtrlHandler,  // not failed: sees when a stop reached brax
  kCallCount
};

// One wrapped call. fillRows sets the first three fields; real stays null until
// pointImportsAtWrappers finds the import, and a wrapper is reachable through the import table
// only after that.
struct Row {
  const char* name;
  void* wrapper;
  // Kept as an integer wide enough for a pointer, so that one field can hold a BOOL, a DWORD or a
  // handle; failedResult turns it back into the call's own type.
  std::uintptr_t failed;  // what the call returns when it fails
  void* real = nullptr;
  long count = 0;
};

struct Fault {
  int call = -1;
  long which = 0;
  DWORD error = 0;
  DWORD then = 0;  // every later file call's error
  bool onward = false;  // every later call of the kind fails too
  // Set when the chosen call fails and not cleared again; it switches later file calls over to
  // then.
  bool fired = false;
} fault;

const char* countsFile = nullptr;
Row rows[kCallCount];

// Where the run waits for the test's Ctrl+C (BRAX_STOP).
struct StopPoint {
  int call = -1;
  long which = 0;
  const char* name = nullptr;  // only calls on a file whose name holds it
  long seen = 0;
  const char* mark = nullptr;
  volatile LONG controlSeen = 0;  // a console control event reached the handler
} stopPoint;

PHANDLER_ROUTINE programsHandler = nullptr;

BOOL WINAPI onControl(DWORD event) {
  InterlockedExchange(&stopPoint.controlSeen, 1);
  return programsHandler != nullptr ? programsHandler(event) : FALSE;
}

BOOL WINAPI setConsoleCtrlHandler(PHANDLER_ROUTINE routine, BOOL add) {
  if (routine != nullptr && add) {
    programsHandler = routine;
    routine = onControl;
  }
  return reinterpret_cast<decltype(&SetConsoleCtrlHandler)>(rows[kSetConsoleCtrlHandler].real)(routine, add);
}

bool holdsName(const char* file, const char* name) {
  if (name == nullptr) return true;
  if (file == nullptr) return false;
  for (const char* at = file; *at != '\0'; ++at) {
    std::size_t i = 0;
    while (name[i] != '\0' && std::tolower(static_cast<unsigned char>(at[i])) ==
                                  std::tolower(static_cast<unsigned char>(name[i]))) {
      ++i;
    }
    if (name[i] == '\0') return true;
  }
  return false;
}

// After the call (on `file`, where the call names one): at the chosen one,
// the mark, then the wait for Ctrl+C.
void afterCall(Call call, const char* file = nullptr) {
  if (stopPoint.call != call || !holdsName(file, stopPoint.name) || ++stopPoint.seen != stopPoint.which) return;
  DWORD error = GetLastError();
  if (FILE* mark = std::fopen(stopPoint.mark, "w")) {
    std::fprintf(mark, "%s %ld\n", rows[call].name, stopPoint.which);
    std::fclose(mark);
  }
  for (int waited = 0; waited < 60000 && stopPoint.controlSeen == 0; waited += 10) Sleep(10);
  // The handler sets the stop request as its first step, on its own thread.
  Sleep(100);
  SetLastError(error);
}

// Counts the call; the error to fail it with, or 0 to let it through.
DWORD faultFor(Call call) {
  long number = ++rows[call].count;
  if (fault.call == call && (fault.onward ? number >= fault.which : number == fault.which)) {
    fault.fired = true;
    return fault.error;
  }
  return fault.fired && call < kGetModuleFileNameA ? fault.then : 0;
}

template <typename Result>
Result failedResult(Call call) {
  // A handle needs reinterpret_cast and a number static_cast; if constexpr drops the branch that
  // would not compile for the type at hand.
  if constexpr (std::is_pointer_v<Result>) {
    return reinterpret_cast<Result>(rows[call].failed);
  } else {
    return static_cast<Result>(rows[call].failed);
  }
}

// The file a call names: CreateFileA's first argument.
template <Call call, typename First, typename... Rest>
const char* fileNamed(First first, Rest...) {
  if constexpr (call == kCreateFileA) {
    return first;
  } else {
    return nullptr;
  }
}

// The wrapper of a call that has nothing but its result to show a failure.
// The call's type is taken apart from a pointer to it: on 32-bit x86 the
// calling convention (stdcall) is part of that type.
template <Call call, typename Result, typename... Arguments>
struct Wrapper {
  static Result WINAPI run(Arguments... arguments) {
    if (DWORD error = faultFor(call)) {
      SetLastError(error);
      return failedResult<Result>(call);
    }
    Result result = reinterpret_cast<Result(WINAPI*)(Arguments...)>(rows[call].real)(arguments...);
    afterCall(call, fileNamed<call>(arguments...));
    return result;
  }
};

template <Call call, typename Result, typename... Arguments>
void* wrapperOf(Result(WINAPI*)(Arguments...)) {
  return reinterpret_cast<void*>(&Wrapper<call, Result, Arguments...>::run);
}

// Asks for the standard handles on every call, so a handle replaced by SetStdHandle is recognised.
// GetStdHandle has no row and so cannot itself be failed.
bool isStandardHandle(HANDLE handle) {
  return handle == GetStdHandle(STD_INPUT_HANDLE) || handle == GetStdHandle(STD_OUTPUT_HANDLE) ||
         handle == GetStdHandle(STD_ERROR_HANDLE);
}

BOOL WINAPI readFile(HANDLE file, void* buffer, DWORD size, DWORD* got, OVERLAPPED* overlapped) {
  if (!isStandardHandle(file)) {
    if (DWORD error = faultFor(kReadFile)) {
      if (got != nullptr) *got = 0;
      SetLastError(error);
      return FALSE;
    }
  }
  BOOL result = reinterpret_cast<decltype(&ReadFile)>(rows[kReadFile].real)(file, buffer, size, got, overlapped);
  if (!isStandardHandle(file)) afterCall(kReadFile);
  return result;
}

BOOL WINAPI writeFile(HANDLE file, const void* bytes, DWORD size, DWORD* put, OVERLAPPED* overlapped) {
  if (!isStandardHandle(file)) {
    if (DWORD error = faultFor(kWriteFile)) {
      if (put != nullptr) *put = 0;
      SetLastError(error);
      return FALSE;
    }
  }
  BOOL result = reinterpret_cast<decltype(&WriteFile)>(rows[kWriteFile].real)(file, bytes, size, put, overlapped);
  if (!isStandardHandle(file)) afterCall(kWriteFile);
  return result;
}

BOOL WINAPI closeHandle(HANDLE handle) {
  BOOL closed = reinterpret_cast<decltype(&CloseHandle)>(rows[kCloseHandle].real)(handle);
  if (DWORD error = faultFor(kCloseHandle)) {
    SetLastError(error);
    return FALSE;
  }
  afterCall(kCloseHandle);
  return closed;
}

// The NTSTATUS a native call returns for the error.
LONG statusOf(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return static_cast<LONG>(0xC0000022);
    case ERROR_SHARING_VIOLATION:
      return static_cast<LONG>(0xC0000043);
    case ERROR_DISK_FULL:
      return static_cast<LONG>(0xC000007F);
    case ERROR_NOT_SUPPORTED:
      return static_cast<LONG>(0xC00000BB);
    case ERROR_INVALID_HANDLE:
      return static_cast<LONG>(0xC0000008);
    default:
      return static_cast<LONG>(0xC0000185);  // STATUS_IO_DEVICE_ERROR
  }
}

using NativeFileCall = LONG(NTAPI*)(HANDLE, void*, void*, ULONG, int);

template <Call call>
LONG NTAPI nativeFileCall(HANDLE file, void* status, void* data, ULONG size, int infoClass) {
  if (DWORD error = faultFor(call)) return statusOf(error);
  return reinterpret_cast<NativeFileCall>(rows[call].real)(file, status, data, size, infoClass);
}

FARPROC WINAPI getProcAddress(HMODULE module, LPCSTR name) {
  return brax::testsupport::wrapperOrFound(rows, rows[kGetProcAddress], reinterpret_cast<decltype(&GetProcAddress)>(rows[kGetProcAddress].real)(module, name), name);
}

void writeCounts() {
  if (countsFile == nullptr) return;
  FILE* out = std::fopen(countsFile, "w");
  if (out == nullptr) return;
  for (const Row& row : rows) {
    if (&row < &rows[kExitProcess]) {
      std::fprintf(out, "%s %ld\n", row.name, row.count);
    }
  }
  std::fclose(out);
}

// Writes the counts first, since the real ExitProcess does not return.
void WINAPI exitProcess(UINT status) {
  writeCounts();
  reinterpret_cast<decltype(&ExitProcess)>(rows[kExitProcess].real)(status);
}

// The bit pattern of INVALID_HANDLE_VALUE, which is what the calls that open a file or start a
// search return on failure, rather than null.
constexpr std::uintptr_t kInvalidHandle = static_cast<std::uintptr_t>(-1);

// The calls the headers, set for XP, do not declare.
using ByHandleCall = BOOL WINAPI(HANDLE, int, void*, DWORD);
using FinalPathCall = DWORD WINAPI(HANDLE, wchar_t*, DWORD, DWORD);

void fillRows() {
  rows[kCreateFileA] = {"CreateFileA", wrapperOf<kCreateFileA>(&CreateFileA), kInvalidHandle};
  rows[kCreateFileW] = {"CreateFileW", wrapperOf<kCreateFileW>(&CreateFileW), kInvalidHandle};
  rows[kReadFile] = {"ReadFile", reinterpret_cast<void*>(&readFile), FALSE};
  rows[kWriteFile] = {"WriteFile", reinterpret_cast<void*>(&writeFile), FALSE};
  rows[kFlushFileBuffers] = {"FlushFileBuffers", wrapperOf<kFlushFileBuffers>(&FlushFileBuffers), FALSE};
  rows[kSetFilePointer] = {"SetFilePointer", wrapperOf<kSetFilePointer>(&SetFilePointer), INVALID_SET_FILE_POINTER};
  rows[kGetFileType] = {"GetFileType", wrapperOf<kGetFileType>(&GetFileType), FILE_TYPE_UNKNOWN};
  rows[kGetFileSizeEx] = {"GetFileSizeEx", wrapperOf<kGetFileSizeEx>(&GetFileSizeEx), FALSE};
  rows[kGetFileTime] = {"GetFileTime", wrapperOf<kGetFileTime>(&GetFileTime), FALSE};
  rows[kSetFileTime] = {"SetFileTime", wrapperOf<kSetFileTime>(&SetFileTime), FALSE};
  rows[kGetFileInformationByHandle] = {"GetFileInformationByHandle",
                                       wrapperOf<kGetFileInformationByHandle>(&GetFileInformationByHandle), FALSE};
  rows[kGetFileInformationByHandleEx] = {
      "GetFileInformationByHandleEx", wrapperOf<kGetFileInformationByHandleEx>(static_cast<ByHandleCall*>(nullptr)), FALSE};
  rows[kSetFileInformationByHandle] = {"SetFileInformationByHandle",
                                       wrapperOf<kSetFileInformationByHandle>(static_cast<ByHandleCall*>(nullptr)), FALSE};
  rows[kGetFinalPathNameByHandleW] = {"GetFinalPathNameByHandleW",
                                      wrapperOf<kGetFinalPathNameByHandleW>(static_cast<FinalPathCall*>(nullptr)), 0};
  rows[kGetFullPathNameW] = {"GetFullPathNameW", wrapperOf<kGetFullPathNameW>(&GetFullPathNameW), 0};
  rows[kGetFileAttributesA] = {"GetFileAttributesA", wrapperOf<kGetFileAttributesA>(&GetFileAttributesA),
                               INVALID_FILE_ATTRIBUTES};
  rows[kFindFirstFileA] = {"FindFirstFileA", wrapperOf<kFindFirstFileA>(&FindFirstFileA), kInvalidHandle};
  rows[kFindNextFileA] = {"FindNextFileA", wrapperOf<kFindNextFileA>(&FindNextFileA), FALSE};
  rows[kFindFirstFileW] = {"FindFirstFileW", wrapperOf<kFindFirstFileW>(&FindFirstFileW), kInvalidHandle};
  rows[kFindNextFileW] = {"FindNextFileW", wrapperOf<kFindNextFileW>(&FindNextFileW), FALSE};
  rows[kMoveFileExW] = {"MoveFileExW", wrapperOf<kMoveFileExW>(&MoveFileExW), FALSE};
  rows[kNtQueryInformationFile] = {"NtQueryInformationFile",
                                   reinterpret_cast<void*>(&nativeFileCall<kNtQueryInformationFile>), 0};
  rows[kNtSetInformationFile] = {"NtSetInformationFile",
                                 reinterpret_cast<void*>(&nativeFileCall<kNtSetInformationFile>), 0};
  rows[kGetKernelObjectSecurity] = {"GetKernelObjectSecurity",
                                    wrapperOf<kGetKernelObjectSecurity>(&GetKernelObjectSecurity), FALSE};
  rows[kSetKernelObjectSecurity] = {"SetKernelObjectSecurity",
                                    wrapperOf<kSetKernelObjectSecurity>(&SetKernelObjectSecurity), FALSE};
  rows[kCloseHandle] = {"CloseHandle", reinterpret_cast<void*>(&closeHandle), FALSE};
  rows[kGetModuleFileNameA] = {"GetModuleFileNameA", wrapperOf<kGetModuleFileNameA>(&GetModuleFileNameA), 0};
  rows[kGetConsoleScreenBufferInfo] = {"GetConsoleScreenBufferInfo",
                                       wrapperOf<kGetConsoleScreenBufferInfo>(&GetConsoleScreenBufferInfo), FALSE};
  rows[kGetConsoleMode] = {"GetConsoleMode", wrapperOf<kGetConsoleMode>(&GetConsoleMode), FALSE};
  rows[kWriteConsoleOutputA] = {"WriteConsoleOutputA", wrapperOf<kWriteConsoleOutputA>(&WriteConsoleOutputA),
                                FALSE};
  rows[kScrollConsoleScreenBufferA] = {"ScrollConsoleScreenBufferA",
                                       wrapperOf<kScrollConsoleScreenBufferA>(&ScrollConsoleScreenBufferA), FALSE};
  rows[kSetConsoleCursorPosition] = {"SetConsoleCursorPosition",
                                     wrapperOf<kSetConsoleCursorPosition>(&SetConsoleCursorPosition), FALSE};
  rows[kExitProcess] = {"ExitProcess", reinterpret_cast<void*>(&exitProcess), 0};
  rows[kGetProcAddress] = {"GetProcAddress", reinterpret_cast<void*>(&getProcAddress), 0};
  rows[kSetConsoleCtrlHandler] = {"SetConsoleCtrlHandler", reinterpret_cast<void*>(&setConsoleCtrlHandler), FALSE};
}

// Accepts only the names in this table, not numbers. 0 means unknown, which readFault turns into a
// refusal, so a new error to inject must be added here first.
DWORD errorNamed(const char* name) {
  struct Named {
    const char* name;
    DWORD error;
  };
  static const Named kNames[] = {{"ERROR_FILE_NOT_FOUND", ERROR_FILE_NOT_FOUND},
                                 {"ERROR_PATH_NOT_FOUND", ERROR_PATH_NOT_FOUND},
                                 {"ERROR_ACCESS_DENIED", ERROR_ACCESS_DENIED},
                                 {"ERROR_INVALID_HANDLE", ERROR_INVALID_HANDLE},
                                 {"ERROR_NOT_ENOUGH_MEMORY", ERROR_NOT_ENOUGH_MEMORY},
                                 {"ERROR_SHARING_VIOLATION", ERROR_SHARING_VIOLATION},
                                 {"ERROR_LOCK_VIOLATION", ERROR_LOCK_VIOLATION},
                                 {"ERROR_NOT_SUPPORTED", ERROR_NOT_SUPPORTED},
                                 {"ERROR_INVALID_PARAMETER", ERROR_INVALID_PARAMETER},
                                 {"ERROR_DISK_FULL", ERROR_DISK_FULL},
                                 {"ERROR_INSUFFICIENT_BUFFER", ERROR_INSUFFICIENT_BUFFER},
                                 {"ERROR_INVALID_NAME", ERROR_INVALID_NAME},
                                 {"ERROR_INVALID_OWNER", ERROR_INVALID_OWNER},
                                 {"ERROR_PRIVILEGE_NOT_HELD", ERROR_PRIVILEGE_NOT_HELD},
                                 {"ERROR_IO_DEVICE", ERROR_IO_DEVICE}};
  for (const Named& named : kNames) {
    if (std::strcmp(named.name, name) == 0) return named.error;
  }
  return 0;
}

// A fault that names no call or error would quietly test nothing.
[[noreturn]] void refuse(const char* spec) {
  std::fprintf(stderr, "fault_inject_win32: %s names no known call, error or number\n", spec);
  std::fflush(stderr);
  std::_Exit(120);
}

void readFault() {
  const char* spec = std::getenv("BRAX_FAULT");
  if (spec == nullptr || *spec == '\0') return;
  char text[128];
  if (std::strlen(spec) >= sizeof text) refuse(spec);
  std::strcpy(text, spec);
  char* which = std::strchr(text, ':');
  char* error = which == nullptr ? nullptr : std::strchr(which + 1, ':');
  if (error == nullptr) refuse(spec);
  *which++ = '\0';
  *error++ = '\0';
  for (int call = 0; call < kCallCount; ++call) {
    if (std::strcmp(rows[call].name, text) == 0) fault.call = call;
  }
  fault.which = std::atol(which);
  fault.onward = *which != '\0' && which[std::strlen(which) - 1] == '+';
  fault.error = errorNamed(error);
  if (fault.call < 0 || fault.call >= kExitProcess || fault.which < 1 || fault.error == 0) refuse(spec);
  const char* then = std::getenv("BRAX_FAULT_THEN");
  if (then != nullptr && *then != '\0' && (fault.then = errorNamed(then)) == 0) refuse(then);
}

void readStopPoint() {
  const char* spec = std::getenv("BRAX_STOP");
  if (spec == nullptr || *spec == '\0') return;
  const char* colon = std::strchr(spec, ':');
  stopPoint.mark = std::getenv("BRAX_STOP_MARK");
  if (colon == nullptr || stopPoint.mark == nullptr) refuse(spec);
  for (int call = 0; call < kExitProcess; ++call) {
    if (std::strlen(rows[call].name) == static_cast<std::size_t>(colon - spec) &&
        std::strncmp(rows[call].name, spec, static_cast<std::size_t>(colon - spec)) == 0) {
      stopPoint.call = call;
    }
  }
  stopPoint.which = std::atol(colon + 1);
  if (const char* name = std::strchr(colon + 1, ':')) stopPoint.name = name + 1;
  if (stopPoint.call < 0 || stopPoint.which < 1 || (stopPoint.name != nullptr && stopPoint.call != kCreateFileA)) {
    refuse(spec);
  }
}

[[gnu::constructor]] void installFaults() {
  fillRows();
  readFault();
  readStopPoint();
  countsFile = std::getenv("BRAX_FAULT_COUNTS");
  brax::testsupport::pointImportsAtWrappers(rows);
  // A run that leaves through the C library's exit rather than ExitProcess.
  std::atexit(writeCounts);
}

}  // namespace
