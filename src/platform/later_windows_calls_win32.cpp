#include "platform/later_windows_calls_win32.h"

#include <cwchar>

namespace brax::os {
namespace {

// The address of `name` in the system library `library`, or null where this
// Windows lacks it (always in a build that pretends to be XP: the native
// calls every NT has are looked up there too, as on XP).
FARPROC laterCall(const char* library, const char* name, bool everyNtHasIt = false) {
#ifdef BRAX_PRETEND_OLD_WINDOWS
  if (!everyNtHasIt) return nullptr;
#else
  (void)everyNtHasIt;
#endif
  HMODULE module = GetModuleHandleA(library);
  return module == nullptr ? nullptr : GetProcAddress(module, name);
}

// Looked up once, on first use, then kept.
template <typename Function>
Function lookUp(const char* library, const char* name, bool everyNtHasIt = false) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(laterCall(library, name, everyNtHasIt)));
}

// The native file information classes and call forms (wdm.h).
constexpr int kNativeBasicInformation = 4;
constexpr int kNativeDispositionInformation = 13;
constexpr int kBasicInfoClass = 0;        // FileBasicInfo
constexpr int kDispositionInfoClass = 4;  // FileDispositionInfo

struct NativeStatusBlock {
  union {
    LONG status;
    void* pointer;
  };
  ULONG_PTR information;
};
using NativeFileCall = LONG(NTAPI*)(HANDLE, NativeStatusBlock*, void*, ULONG, int);
using StatusToError = ULONG(NTAPI*)(LONG);
using ByHandleCall = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);

bool nativeFileCall(const char* name, HANDLE file, void* data, ULONG size, int nativeClass) {
  static const auto toError = lookUp<StatusToError>("ntdll.dll", "RtlNtStatusToDosError", true);
  const auto call = lookUp<NativeFileCall>("ntdll.dll", name, true);
  if (call == nullptr || toError == nullptr) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
  }
  NativeStatusBlock done{};
  LONG status = call(file, &done, data, size, nativeClass);
  if (status >= 0) return true;
  SetLastError(toError(status));
  return false;
}

bool byHandle(const char* name, HANDLE file, int infoClass, void* data, DWORD size) {
  const auto call = lookUp<ByHandleCall>("kernel32.dll", name);
  return call != nullptr && call(file, infoClass, data, size) != 0;
}

}  // namespace

bool readFileBasics(HANDLE file, FileBasics* basics) {
  static const bool later = laterCall("kernel32.dll", "GetFileInformationByHandleEx") != nullptr;
  if (later) return byHandle("GetFileInformationByHandleEx", file, kBasicInfoClass, basics, sizeof *basics);
  return nativeFileCall("NtQueryInformationFile", file, basics, sizeof *basics, kNativeBasicInformation);
}

bool writeFileBasics(HANDLE file, const FileBasics& basics) {
  static const bool later = laterCall("kernel32.dll", "SetFileInformationByHandle") != nullptr;
  FileBasics copy = basics;
  if (later) return byHandle("SetFileInformationByHandle", file, kBasicInfoClass, &copy, sizeof copy);
  return nativeFileCall("NtSetInformationFile", file, &copy, sizeof copy, kNativeBasicInformation);
}

bool markForRemoval(HANDLE file) {
  static const bool later = laterCall("kernel32.dll", "SetFileInformationByHandle") != nullptr;
  BOOLEAN remove = TRUE;
  if (later) return byHandle("SetFileInformationByHandle", file, kDispositionInfoClass, &remove, sizeof remove);
  return nativeFileCall("NtSetInformationFile", file, &remove, sizeof remove, kNativeDispositionInformation);
}

DWORD finalPathName(HANDLE file, wchar_t* out, DWORD capacity) {
  using Call = DWORD(WINAPI*)(HANDLE, wchar_t*, DWORD, DWORD);
  static const auto call = lookUp<Call>("kernel32.dll", "GetFinalPathNameByHandleW");
  if (call == nullptr) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
  }
  constexpr DWORD kNormalizedDosName = 0;  // FILE_NAME_NORMALIZED | VOLUME_NAME_DOS, both 0
  return call(file, out, capacity, kNormalizedDosName);
}

bool hasFinalPathName() { return laterCall("kernel32.dll", "GetFinalPathNameByHandleW") != nullptr; }

bool objectName(HANDLE file, void* name, ULONG capacity) {
  using Call = LONG(NTAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  constexpr int kObjectNameInformation = 1;
  static const auto call = lookUp<Call>("ntdll.dll", "NtQueryObject");
  ULONG size = 0;
  return call != nullptr && call(file, kObjectNameInformation, name, capacity, &size) == 0;
}

bool cancelBlockedCall(HANDLE thread) {
  using Call = BOOL(WINAPI*)(HANDLE);
  static const auto call = lookUp<Call>("kernel32.dll", "CancelSynchronousIo");
  return call != nullptr && call(thread) != 0;
}

std::uint64_t tickCount64() {
  using Call = ULONGLONG(WINAPI*)();
  static const auto call = lookUp<Call>("kernel32.dll", "GetTickCount64");
  if (call != nullptr) return call();
  // The 32-bit count wraps every 49.7 days: each wrap seen adds 2^32.
  static DWORD last = 0;
  static std::uint64_t wraps = 0;
  DWORD now = GetTickCount();
  if (now < last) wraps += std::uint64_t{1} << 32;
  last = now;
  return wraps + now;
}

bool guaranteeStack(ULONG bytes) {
  using Call = BOOL(WINAPI*)(ULONG*);
  static const auto call = lookUp<Call>("kernel32.dll", "SetThreadStackGuarantee");
  return call != nullptr && call(&bytes) != 0;
}

bool sameNameIgnoringCase(const wchar_t* a, const wchar_t* b) {
  using Call = int(WINAPI*)(const wchar_t*, int, const wchar_t*, int, BOOL);
  static const auto call = lookUp<Call>("kernel32.dll", "CompareStringOrdinal");
  if (call != nullptr) return call(a, -1, b, -1, TRUE) == CSTR_EQUAL;
  // Both upper-cased unit by unit, as the file system's own table does,
  // then compared as they are.
  std::size_t length = std::wcslen(a);
  if (length != std::wcslen(b)) return false;
  constexpr std::size_t kPiece = 256;
  wchar_t upperA[kPiece];
  wchar_t upperB[kPiece];
  for (std::size_t at = 0; at < length; at += kPiece) {
    int count = static_cast<int>(length - at < kPiece ? length - at : kPiece);
    if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, a + at, count, upperA, count) != count ||
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, b + at, count, upperB, count) != count ||
        std::wmemcmp(upperA, upperB, static_cast<std::size_t>(count)) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace brax::os

// The static thread library of the posix thread model (winpthread) calls
// GetTickCount64 through its import slot. This slot, defined here, takes
// the place of the one the import library would bring, so that call comes
// to tickCount64 too and brax.exe imports nothing that XP lacks.
namespace {
ULONGLONG WINAPI tickCountForRuntime() { return brax::os::tickCount64(); }
}  // namespace

#if defined(__i386__)
#define BRAX_IMPORT_SLOT(name, arguments) __asm__("__imp__" #name "@" #arguments)
#else
#define BRAX_IMPORT_SLOT(name, arguments) __asm__("__imp_" #name)
#endif
extern "C" {
extern ULONGLONG(WINAPI* const runtimeTickCount64)() BRAX_IMPORT_SLOT(GetTickCount64, 0);
ULONGLONG(WINAPI* const runtimeTickCount64)() = &tickCountForRuntime;
}
