// brax.exe runs on Windows XP SP3 (the 64-bit one on XP x64 / Server 2003):
// its PE header says so (OS and subsystem version 5.1 for the 32-bit
// executable, 5.2 for the 64-bit one), and it imports only calls those
// systems have. The executable's headers and import table are read here,
// from the file; an import that is not on the list below fails the test,
// so a call a newer Windows brought cannot slip in (it must be looked up
// at run time, src/platform/later_windows_calls_win32.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "wine_support.h"

namespace {

// What brax.exe (its own code, the C runtime, libgcc, libstdc++ and
// winpthread, all linked in) may import: calls Windows XP SP3 has, and for
// the 64-bit executable the unwinding calls XP x64 has. A name goes on this
// list only once its documentation gives Windows XP (or 2000) as the
// oldest Windows that has it.
const std::map<std::string, std::set<std::string>> kXpCalls = {
    {"kernel32.dll",
     {"AddVectoredExceptionHandler", "CloseHandle", "CreateEventA", "CreateFileA", "CreateFileW",
      "CreateSemaphoreA", "DeleteCriticalSection", "DosDateTimeToFileTime", "DuplicateHandle",
      "EnterCriticalSection", "ExitProcess", "FileTimeToDosDateTime", "FileTimeToLocalFileTime", "FindClose",
      "FindFirstFileA", "FindFirstFileW", "FindNextFileA", "FindNextFileW", "FlushFileBuffers", "GetCommandLineA",
      "GetConsoleMode", "GetConsoleScreenBufferInfo", "GetCurrentProcess", "GetCurrentProcessId",
      "GetCurrentThread", "GetCurrentThreadId", "GetFileAttributesA", "GetFileAttributesW",
      "GetFileInformationByHandle", "GetFileSizeEx", "GetFileTime", "GetFileType", "GetFullPathNameW",
      "GetHandleInformation", "GetLastError", "GetLocalTime", "GetLongPathNameW", "GetModuleFileNameA",
      "GetModuleHandleA", "GetModuleHandleW", "GetProcAddress", "GetProcessAffinityMask", "GetStartupInfoA",
      "GetStdHandle", "GetSystemTimeAsFileTime", "GetThreadContext", "GetThreadPriority", "GetTickCount",
      "InitializeCriticalSection", "IsDBCSLeadByteEx", "IsDebuggerPresent", "LCMapStringW",
      "LeaveCriticalSection", "LoadLibraryW", "LocalFileTimeToFileTime", "MoveFileExW", "MultiByteToWideChar",
      "OpenProcess", "OutputDebugStringA", "QueryPerformanceCounter", "RaiseException", "ReadFile",
      "ReleaseSemaphore", "RemoveVectoredExceptionHandler", "ResetEvent", "ResumeThread", "RtlCaptureContext",
      "ScrollConsoleScreenBufferA", "SetConsoleCtrlHandler", "SetConsoleCursorPosition", "SetEndOfFile",
      "SetEvent", "SetFilePointer", "SetFileTime", "SetLastError", "SetProcessAffinityMask", "SetThreadContext",
      "SetThreadPriority", "SetUnhandledExceptionFilter", "Sleep", "SuspendThread", "TerminateProcess",
      "TlsAlloc", "TlsGetValue", "TlsSetValue", "TryEnterCriticalSection", "VirtualProtect", "VirtualQuery",
      "WaitForMultipleObjects", "WaitForSingleObject", "WideCharToMultiByte", "WriteConsoleOutputA",
      "WriteFile",
      // 32-bit: the run time's own start-up.
      "FreeLibrary", "LoadLibraryA",
      // 64-bit Windows only, XP x64 included.
      "RtlLookupFunctionEntry", "RtlUnwindEx", "RtlVirtualUnwind", "__C_specific_handler"}},
    {"msvcrt.dll",
     {"___lc_codepage_func", "___mb_cur_max_func", "__getmainargs", "__initenv", "__iob_func", "__set_app_type",
      "__setusermatherr", "_acmdln", "_amsg_exit", "_beginthreadex", "_cexit", "_close", "_commode",
      "_endthreadex", "_errno", "_fmode", "_initterm", "_onexit", "_read", "_setjmp", "_strdup", "_ultoa",
      "abort", "calloc", "exit", "fprintf", "fputc", "fputs", "free", "fwrite", "localeconv", "longjmp",
      "malloc", "memchr", "memcmp", "memcpy", "memmove", "memset", "printf", "realloc", "signal", "strcmp",
      "strerror", "strlen", "strncmp", "strrchr", "vfprintf", "wcslen", "wcsncmp", "wcsrchr",
      // 32-bit: how the C runtime and libstdc++ reach the same there.
      "__mb_cur_max", "__p__acmdln", "__p__commode", "__p__fmode", "_iob", "_setjmp3", "atoi", "setlocale",
      "strchr"}},
    {"advapi32.dll",
     {"EqualSid", "GetKernelObjectSecurity", "GetSecurityDescriptorControl", "GetSecurityDescriptorDacl",
      "GetSecurityDescriptorGroup", "GetSecurityDescriptorOwner", "SetKernelObjectSecurity"}},
};

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// What the test reads of a PE file.
struct PeFile {
  std::string problem;  // why it could not be read; "" when it was
  std::uint16_t machine = 0;
  std::uint16_t osMajor = 0, osMinor = 0, subsystemMajor = 0, subsystemMinor = 0;
  std::vector<std::pair<std::string, std::string>> imports;  // DLL, call ("#n" by ordinal)
};

class PeReader {
 public:
  explicit PeReader(std::string bytes) : bytes_(std::move(bytes)) {}

  PeFile read() {
    PeFile pe;
    const std::uint32_t header = u32(0x3C);
    if (bytes_.size() < 64 || bytes_.compare(0, 2, "MZ") != 0 || bytes_.compare(header, 4, std::string("PE\0\0", 4)) != 0) {
      pe.problem = "no PE file";
      return pe;
    }
    const std::uint32_t coff = header + 4;
    pe.machine = u16(coff);
    const std::uint16_t sectionCount = u16(coff + 2);
    const std::uint16_t optionalSize = u16(coff + 16);
    const std::uint32_t optional = coff + 20;
    const std::uint16_t magic = u16(optional);
    const bool wide = magic == 0x20B;
    if (magic != 0x10B && !wide) {
      pe.problem = "unknown optional header";
      return pe;
    }
    pe.osMajor = u16(optional + 40);
    pe.osMinor = u16(optional + 42);
    pe.subsystemMajor = u16(optional + 48);
    pe.subsystemMinor = u16(optional + 50);
    const std::uint32_t directories = optional + (wide ? 112 : 96);
    const std::uint32_t importRva = u32(directories + 8);  // entry 1: the import table
    sections_ = optional + optionalSize;
    sectionCount_ = sectionCount;
    for (std::uint32_t entry = offsetOf(importRva); entry != 0 && u32(entry + 12) != 0; entry += 20) {
      const std::string dll = lower(text(offsetOf(u32(entry + 12))));
      std::uint32_t names = offsetOf(u32(entry) != 0 ? u32(entry) : u32(entry + 16));
      for (; names != 0; names += wide ? 8 : 4) {
        const std::uint64_t thunk = wide ? u64(names) : u32(names);
        if (thunk == 0) break;
        const bool byOrdinal = wide ? (thunk >> 63) != 0 : (thunk >> 31) != 0;
        pe.imports.emplace_back(dll, byOrdinal ? "#" + std::to_string(thunk & 0xFFFF)
                                               : text(offsetOf(static_cast<std::uint32_t>(thunk & 0x7FFFFFFF)) + 2));
      }
    }
    if (failed_) pe.problem = "the import table runs past the file";
    return pe;
  }

 private:
  std::uint64_t bytesAt(std::uint32_t at, int count) {
    if (at + static_cast<std::uint64_t>(count) > bytes_.size()) {
      failed_ = true;
      return 0;
    }
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes_[at + i]);
    return value;
  }
  std::uint16_t u16(std::uint32_t at) { return static_cast<std::uint16_t>(bytesAt(at, 2)); }
  std::uint32_t u32(std::uint32_t at) { return static_cast<std::uint32_t>(bytesAt(at, 4)); }
  std::uint64_t u64(std::uint32_t at) { return bytesAt(at, 8); }
  std::string text(std::uint32_t at) {
    if (at == 0 || at >= bytes_.size()) return "";
    return std::string(bytes_.c_str() + at, strnlen(bytes_.c_str() + at, bytes_.size() - at));
  }
  // The file offset of an address in the image; 0 when no section holds it.
  std::uint32_t offsetOf(std::uint32_t rva) {
    for (std::uint32_t i = 0; i < sectionCount_ && !failed_; ++i) {
      const std::uint32_t section = sections_ + i * 40;
      const std::uint32_t start = u32(section + 12);
      const std::uint32_t size = std::max(u32(section + 8), u32(section + 16));
      if (rva >= start && rva < start + size) return rva - start + u32(section + 20);
    }
    return 0;
  }

  std::string bytes_;
  std::uint32_t sections_ = 0;
  std::uint32_t sectionCount_ = 0;
  bool failed_ = false;
};

TEST(WindowsExecutable, NeedsNothingNewerThanWindowsXp) {
  const std::string path = winetest::kWindowsBuild + "/brax.exe";
  const PeFile pe = PeReader(testsupport::readWholeFile(path)).read();
  ASSERT_EQ(pe.problem, "") << path;
  // XP is 5.1; the oldest 64-bit Windows, XP x64 and Server 2003, is 5.2.
  const bool is64 = pe.machine == 0x8664;
  ASSERT_TRUE(is64 || pe.machine == 0x14C) << "machine " << pe.machine;
  const std::uint16_t minor = is64 ? 2 : 1;
  EXPECT_EQ(pe.osMajor * 100 + pe.osMinor, 500 + minor) << "OS version";
  EXPECT_EQ(pe.subsystemMajor * 100 + pe.subsystemMinor, 500 + minor) << "subsystem version";
  ASSERT_GT(pe.imports.size(), 20u) << "the import table was not found";
  std::string unknown;
  for (const auto& [dll, call] : pe.imports) {
    const auto calls = kXpCalls.find(dll);
    if (calls == kXpCalls.end() || !calls->second.contains(call)) unknown += dll + " " + call + "\n";
  }
  EXPECT_EQ(unknown, "") << "imports that Windows XP SP3 may not have (look them up at run time, or check and "
                            "list them)";
}

}  // namespace
