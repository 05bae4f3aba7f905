// Test-only: linked into brax_record.exe (the runtime of brax.exe and this
// object), it writes down in order every Win32 call of the run that changes
// a file in one folder, for the crash state model (tests/crash/), in the
// trace form of call_recorder_posix.cpp. Before main it points the
// executable's own import table (and what GetProcAddress hands out) at
// wrappers that make the call and then write its line. It reads
//
//   BRAX_RECORD=FILE         the trace (a Windows name); the bytes written go
//                            to FILE.data
//   BRAX_RECORD_ROOT=FOLDER  the folder whose files count (a full Windows
//                            name); names are given relative to it
//   BRAX_RECORD_STOP_AT=N    optional: a Ctrl+C to the run right after the
//                            N-th line, a stop at a known point
//
// Files are named by their file index, which Wine takes from the inode. A
// line by call, with the flags that decide what is on the disk:
//
//   create ID NAME ATTRS       CreateFile made the file
//   trunc ID SIZE              CREATE_ALWAYS or TRUNCATE_EXISTING over a file,
//                              SetEndOfFile, end-of-file information
//   write ID OFFSET COUNT AT   WriteFile; "synced" after it on a handle opened
//                              FILE_FLAG_WRITE_THROUGH
//   fsync ID                   FlushFileBuffers
//   rename ID FROM TO          SetFileInformationByHandle or NtSetInformationFile
//                              rename information, ReplaceFile, MoveFile(Ex);
//                              "synced" after it for MOVEFILE_WRITE_THROUGH
//   unlink ID NAME             DeleteFile, or the last handle of a file marked
//                              for removal (disposition, FILE_FLAG_DELETE_ON_CLOSE)
//                              closed
//   time ID SECONDS NANOS      the last-write time set (SetFileTime, basic information)
//   mode ID ATTRS              attributes set: the attributes the file then has
//   owner ID                   SetKernelObjectSecurity; the model keeps no access lists
//   other CALL NAME            a call the model does not take
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "import_slots_win32.h"

namespace {

enum Call {
  kCreateFileA,
  kCreateFileW,
  kWriteFile,
  kFlushFileBuffers,
  kSetFileTime,
  kSetEndOfFile,
  kSetFileInformationByHandle,
  kNtSetInformationFile,
  kMoveFileA,
  kMoveFileW,
  kMoveFileExA,
  kMoveFileExW,
  kReplaceFileA,
  kReplaceFileW,
  kDeleteFileA,
  kDeleteFileW,
  kCloseHandle,
  kSetKernelObjectSecurity,
  kSetConsoleCtrlHandler,
  kGetProcAddress,
  kCallCount
};

struct Row {
  const char* name;
  void* wrapper;
  void* real = nullptr;
};
Row rows[kCallCount];

template <typename Function>
Function real(Call call) {
  return reinterpret_cast<Function>(rows[call].real);
}

// A handle brax opened on a file of the folder.
struct Open {
  HANDLE handle = nullptr;
  std::uint64_t id = 0;
  char name[520] = {};
  bool writeThrough = false;
  bool removeOnClose = false;
};
Open opens[64];

struct Recorder {
  const char* trace = nullptr;
  char data[1024] = {};
  wchar_t root[1024] = {};  // lower case, ending in '\'
  long stopAt = 0;
  long lines = 0;
  std::uint64_t dataSize = 0;
  PHANDLER_ROUTINE stopHandler = nullptr;
} recorder;

void append(const char* file, const void* bytes, std::size_t count) {
  FILE* out = std::fopen(file, "ab");
  if (out == nullptr) return;
  std::fwrite(bytes, 1, count, out);
  std::fclose(out);
}

DWORD WINAPI pressCtrlC(void*) {
  if (recorder.stopHandler != nullptr) recorder.stopHandler(CTRL_C_EVENT);
  return 0;
}

void line(const std::string& text) {
  std::string whole = text + "\n";
  append(recorder.trace, whole.data(), whole.size());
  if (recorder.stopAt > 0 && ++recorder.lines == recorder.stopAt) {
    // As Windows does: the handler runs on a thread of its own. The wait
    // lets it take the stop before the run goes on.
    CreateThread(nullptr, 0, pressCtrlC, nullptr, 0, nullptr);
    Sleep(200);
  }
}

std::string number(std::uint64_t value) { return std::to_string(value); }

wchar_t lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// The name relative to the folder, or "" when it lies elsewhere.
std::string nameOf(const wchar_t* path) {
  if (recorder.trace == nullptr || path == nullptr) return std::string();
  // "\\?\" names (and the native "\??\" form) are full already.
  wchar_t full[1024];
  const wchar_t* rest = full;
  if (std::wcsncmp(path, L"\\\\?\\", 4) == 0 || std::wcsncmp(path, L"\\??\\", 4) == 0) {
    rest = path + 4;
  } else {
    DWORD length = GetFullPathNameW(path, 1024, full, nullptr);
    if (length == 0 || length >= 1024) return std::string();
  }
  std::size_t rootLength = std::wcslen(recorder.root);
  for (std::size_t at = 0; at < rootLength; ++at) {
    if (lower(rest[at]) != recorder.root[at]) return std::string();
  }
  rest += rootLength;
  if (*rest == L'\0' || std::wcschr(rest, L'\\') != nullptr) return std::string();
  char name[520];
  int bytes = WideCharToMultiByte(CP_UTF8, 0, rest, -1, name, sizeof name, nullptr, nullptr);
  return bytes > 0 ? std::string(name) : std::string();
}

std::string nameOf(const char* path) {
  if (path == nullptr) return std::string();
  wchar_t wide[1024];
  return MultiByteToWideChar(CP_ACP, 0, path, -1, wide, 1024) > 0 ? nameOf(wide) : std::string();
}

std::wstring wide(const char* path) {
  wchar_t text[1024];
  return MultiByteToWideChar(CP_ACP, 0, path, -1, text, 1024) > 0 ? std::wstring(text) : std::wstring();
}

bool identify(HANDLE handle, std::uint64_t* id, DWORD* attributes) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return false;
  *id = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  if (attributes != nullptr) *attributes = info.dwFileAttributes;
  return true;
}

// The file index of the file at `path`; 0 when there is none.
std::uint64_t idAt(const wchar_t* path) {
  HANDLE file = real<decltype(&CreateFileW)>(kCreateFileW)(
      path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  std::uint64_t id = 0;
  if (!identify(file, &id, nullptr)) id = 0;
  real<decltype(&CloseHandle)>(kCloseHandle)(file);
  return id;
}

Open* openOf(HANDLE handle) {
  for (Open& open : opens) {
    if (open.handle == handle && handle != nullptr) return &open;
  }
  return nullptr;
}

DWORD attributesOf(HANDLE handle) {
  std::uint64_t id = 0;
  DWORD attributes = 0;
  return identify(handle, &id, &attributes) ? attributes : 0;
}

// Keeps GetLastError as the real call left it, whatever the recording does.
struct KeptError {
  DWORD error = GetLastError();
  ~KeptError() { SetLastError(error); }
};

void opened(HANDLE handle, const std::wstring& path, DWORD disposition, DWORD flags, bool existed) {
  std::string name = nameOf(path.c_str());
  std::uint64_t id = 0;
  DWORD attributes = 0;
  if (handle == INVALID_HANDLE_VALUE || name.empty() || !identify(handle, &id, &attributes)) return;
  if (!existed) {
    line("create " + number(id) + " " + name + " " + number(attributes));
  } else if (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) {
    line("trunc " + number(id) + " 0");
  }
  for (Open& open : opens) {
    if (open.handle != nullptr) continue;
    open.handle = handle;
    open.id = id;
    std::snprintf(open.name, sizeof open.name, "%s", name.c_str());
    open.writeThrough = (flags & FILE_FLAG_WRITE_THROUGH) != 0;
    open.removeOnClose = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    return;
  }
  line("other too-many-handles " + name);
}

HANDLE WINAPI createFileW(const wchar_t* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                          DWORD disposition, DWORD flags, HANDLE model) {
  bool existed = path != nullptr && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
  HANDLE handle = real<decltype(&CreateFileW)>(kCreateFileW)(path, access, share, security, disposition, flags, model);
  KeptError kept;
  if (path != nullptr) opened(handle, path, disposition, flags, existed);
  return handle;
}

HANDLE WINAPI createFileA(const char* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                          DWORD disposition, DWORD flags, HANDLE model) {
  bool existed = path != nullptr && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
  HANDLE handle = real<decltype(&CreateFileA)>(kCreateFileA)(path, access, share, security, disposition, flags, model);
  KeptError kept;
  if (path != nullptr) opened(handle, wide(path), disposition, flags, existed);
  return handle;
}

BOOL WINAPI writeFile(HANDLE handle, const void* bytes, DWORD size, DWORD* put, OVERLAPPED* overlapped) {
  Open* open = openOf(handle);
  LARGE_INTEGER at{};
  LARGE_INTEGER zero{};
  bool placed = open != nullptr && SetFilePointerEx(handle, zero, &at, FILE_CURRENT);
  DWORD written = 0;
  BOOL done = real<decltype(&WriteFile)>(kWriteFile)(handle, bytes, size, &written, overlapped);
  if (put != nullptr) *put = written;
  KeptError kept;
  if (done && placed && written > 0) {
    append(recorder.data, bytes, written);
    line("write " + number(open->id) + " " + number(static_cast<std::uint64_t>(at.QuadPart)) + " " +
         number(written) + " " + number(recorder.dataSize) + (open->writeThrough ? " synced" : ""));
    recorder.dataSize += written;
  }
  return done;
}

BOOL WINAPI flushFileBuffers(HANDLE handle) {
  BOOL done = real<decltype(&FlushFileBuffers)>(kFlushFileBuffers)(handle);
  KeptError kept;
  if (Open* open = openOf(handle); done && open != nullptr) line("fsync " + number(open->id));
  return done;
}

constexpr std::uint64_t kUnixEpoch = 116444736000000000ULL;  // 1970 in 100 ns steps since 1601

void timeSet(const Open& open, std::uint64_t written) {
  if (written == 0 || written == ~std::uint64_t{0} || written < kUnixEpoch) return;
  written -= kUnixEpoch;
  line("time " + number(open.id) + " " + number(written / 10000000) + " " + number(written % 10000000 * 100));
}

BOOL WINAPI setFileTime(HANDLE handle, const FILETIME* created, const FILETIME* accessed, const FILETIME* written) {
  BOOL done = real<decltype(&SetFileTime)>(kSetFileTime)(handle, created, accessed, written);
  KeptError kept;
  if (Open* open = openOf(handle); done && open != nullptr && written != nullptr)
    timeSet(*open, static_cast<std::uint64_t>(written->dwHighDateTime) << 32 | written->dwLowDateTime);
  return done;
}

void truncated(HANDLE handle, std::uint64_t size) {
  if (Open* open = openOf(handle)) line("trunc " + number(open->id) + " " + number(size));
}

BOOL WINAPI setEndOfFile(HANDLE handle) {
  LARGE_INTEGER at{};
  LARGE_INTEGER zero{};
  SetFilePointerEx(handle, zero, &at, FILE_CURRENT);
  BOOL done = real<decltype(&SetEndOfFile)>(kSetEndOfFile)(handle);
  KeptError kept;
  if (done) truncated(handle, static_cast<std::uint64_t>(at.QuadPart));
  return done;
}

void renamed(std::uint64_t id, const std::string& from, const std::string& to, bool writtenThrough) {
  if (id == 0 || from.empty() || to.empty()) {
    if (!to.empty() || !from.empty()) line("other rename " + (to.empty() ? from : to));
    return;
  }
  line("rename " + number(id) + " " + from + " " + to + (writtenThrough ? " synced" : ""));
  for (Open& open : opens) {
    if (open.handle != nullptr && open.id == id) std::snprintf(open.name, sizeof open.name, "%s", to.c_str());
  }
}

// The information classes of SetFileInformationByHandle; the native ones
// are mapped to them.
enum class Class { basic, rename, disposition, endOfFile, other };

Class classOf(int byHandle) {
  switch (byHandle) {
    case 0:  // FileBasicInfo
      return Class::basic;
    case 3:   // FileRenameInfo
    case 22:  // FileRenameInfoEx
      return Class::rename;
    case 4:   // FileDispositionInfo
    case 21:  // FileDispositionInfoEx
      return Class::disposition;
    case 6:  // FileEndOfFileInfo
      return Class::endOfFile;
    default:
      return Class::other;
  }
}

Class nativeClassOf(int native) {
  switch (native) {
    case 4:  // FileBasicInformation
      return Class::basic;
    case 10:  // FileRenameInformation
    case 65:  // FileRenameInformationEx
      return Class::rename;
    case 13:  // FileDispositionInformation
    case 64:  // FileDispositionInformationEx
      return Class::disposition;
    case 20:  // FileEndOfFileInformation
      return Class::endOfFile;
    default:
      return Class::other;
  }
}

// The basic and the rename information, as both calls take them (the
// headers, set for Windows XP, declare neither FILE_BASIC_INFO nor
// FILE_RENAME_INFO).
struct BasicInformation {
  LARGE_INTEGER created;
  LARGE_INTEGER accessed;
  LARGE_INTEGER written;
  LARGE_INTEGER changed;
  DWORD attributes;
};
struct RenameInformation {
  union {
    BOOLEAN replaceIfExists;
    DWORD flags;
  };
  HANDLE rootFolder;
  DWORD nameBytes;
  wchar_t name[1];
};

// What a successful set of information changed. The rename form is the
// same for both calls: the flags or a BOOLEAN, the root folder, the name's
// length in bytes and the name.
void informationSet(HANDLE handle, Class kind, const void* data) {
  Open* open = openOf(handle);
  if (open == nullptr) return;
  switch (kind) {
    case Class::basic: {
      const auto* basic = static_cast<const BasicInformation*>(data);
      timeSet(*open, static_cast<std::uint64_t>(basic->written.QuadPart));
      if (basic->attributes != 0) line("mode " + number(open->id) + " " + number(attributesOf(handle)));
      break;
    }
    case Class::rename: {
      const auto* rename = static_cast<const RenameInformation*>(data);
      std::wstring target(rename->name, rename->nameBytes / sizeof(wchar_t));
      renamed(open->id, open->name, nameOf(target.c_str()), false);
      break;
    }
    case Class::disposition: {
      // The disposition's BOOLEAN, or the flags of the Ex form whose
      // lowest bit says the same.
      open->removeOnClose = (*static_cast<const unsigned char*>(data) & 1) != 0;
      break;
    }
    case Class::endOfFile:
      truncated(handle, static_cast<std::uint64_t>(static_cast<const LARGE_INTEGER*>(data)->QuadPart));
      break;
    case Class::other:
      break;
  }
}

BOOL WINAPI setFileInformationByHandle(HANDLE handle, int infoClass, void* data, DWORD size) {
  using Function = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);
  BOOL done = real<Function>(kSetFileInformationByHandle)(handle, infoClass, data, size);
  KeptError kept;
  if (done) informationSet(handle, classOf(infoClass), data);
  return done;
}

LONG NTAPI ntSetInformationFile(HANDLE handle, void* status, void* data, ULONG size, int infoClass) {
  using Function = LONG(NTAPI*)(HANDLE, void*, void*, ULONG, int);
  LONG result = real<Function>(kNtSetInformationFile)(handle, status, data, size, infoClass);
  KeptError kept;
  if (result >= 0) informationSet(handle, nativeClassOf(infoClass), data);
  return result;
}

BOOL moved(BOOL done, const std::wstring& from, const std::wstring& to, DWORD flags) {
  KeptError kept;
  if (done) renamed(idAt(to.c_str()), nameOf(from.c_str()), nameOf(to.c_str()), (flags & MOVEFILE_WRITE_THROUGH) != 0);
  return done;
}

BOOL WINAPI moveFileExW(const wchar_t* from, const wchar_t* to, DWORD flags) {
  BOOL done = real<decltype(&MoveFileExW)>(kMoveFileExW)(from, to, flags);
  return to == nullptr ? done : moved(done, from, to, flags);
}

BOOL WINAPI moveFileExA(const char* from, const char* to, DWORD flags) {
  BOOL done = real<decltype(&MoveFileExA)>(kMoveFileExA)(from, to, flags);
  return to == nullptr ? done : moved(done, wide(from), wide(to), flags);
}

BOOL WINAPI moveFileW(const wchar_t* from, const wchar_t* to) {
  return moved(real<decltype(&MoveFileW)>(kMoveFileW)(from, to), from, to, 0);
}

BOOL WINAPI moveFileA(const char* from, const char* to) {
  return moved(real<decltype(&MoveFileA)>(kMoveFileA)(from, to), wide(from), wide(to), 0);
}

BOOL WINAPI replaceFileW(const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup, DWORD flags,
                         void* exclude, void* reserved) {
  BOOL done = real<decltype(&ReplaceFileW)>(kReplaceFileW)(replaced, replacement, backup, flags, exclude, reserved);
  KeptError kept;
  if (done && backup != nullptr) line("other ReplaceFile-backup " + nameOf(backup));
  // REPLACEFILE_WRITE_THROUGH is documented as not supported.
  return moved(done, replacement, replaced, 0);
}

BOOL WINAPI replaceFileA(const char* replaced, const char* replacement, const char* backup, DWORD flags,
                         void* exclude, void* reserved) {
  BOOL done = real<decltype(&ReplaceFileA)>(kReplaceFileA)(replaced, replacement, backup, flags, exclude, reserved);
  KeptError kept;
  if (done && backup != nullptr) line("other ReplaceFile-backup " + nameOf(backup));
  return moved(done, wide(replacement), wide(replaced), 0);
}

BOOL deleted(BOOL done, std::uint64_t id, const std::string& name) {
  KeptError kept;
  if (done && id != 0 && !name.empty()) line("unlink " + number(id) + " " + name);
  return done;
}

BOOL WINAPI deleteFileW(const wchar_t* path) {
  std::uint64_t id = idAt(path);
  return deleted(real<decltype(&DeleteFileW)>(kDeleteFileW)(path), id, nameOf(path));
}

BOOL WINAPI deleteFileA(const char* path) {
  std::uint64_t id = idAt(wide(path).c_str());
  return deleted(real<decltype(&DeleteFileA)>(kDeleteFileA)(path), id, nameOf(path));
}

BOOL WINAPI closeHandle(HANDLE handle) {
  Open* open = openOf(handle);
  BOOL done = real<decltype(&CloseHandle)>(kCloseHandle)(handle);
  KeptError kept;
  if (open != nullptr) {
    if (open->removeOnClose) {
      // Gone once its last handle is: the name is free, or names another file.
      std::wstring path = std::wstring(recorder.root) + wide(open->name);
      if (idAt(path.c_str()) != open->id) line("unlink " + number(open->id) + " " + open->name);
    }
    *open = Open();
  }
  return done;
}

BOOL WINAPI setKernelObjectSecurity(HANDLE handle, SECURITY_INFORMATION which, PSECURITY_DESCRIPTOR security) {
  BOOL done = real<decltype(&SetKernelObjectSecurity)>(kSetKernelObjectSecurity)(handle, which, security);
  KeptError kept;
  if (Open* open = openOf(handle); done && open != nullptr) line("owner " + number(open->id));
  return done;
}

BOOL WINAPI setConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
  if (add && handler != nullptr) recorder.stopHandler = handler;
  return real<decltype(&SetConsoleCtrlHandler)>(kSetConsoleCtrlHandler)(handler, add);
}

FARPROC WINAPI getProcAddress(HMODULE module, LPCSTR name) {
  return brax::testsupport::wrapperOrFound(rows, rows[kGetProcAddress], real<decltype(&GetProcAddress)>(kGetProcAddress)(module, name), name);
}

void fillRows() {
  rows[kCreateFileA] = {"CreateFileA", reinterpret_cast<void*>(&createFileA)};
  rows[kCreateFileW] = {"CreateFileW", reinterpret_cast<void*>(&createFileW)};
  rows[kWriteFile] = {"WriteFile", reinterpret_cast<void*>(&writeFile)};
  rows[kFlushFileBuffers] = {"FlushFileBuffers", reinterpret_cast<void*>(&flushFileBuffers)};
  rows[kSetFileTime] = {"SetFileTime", reinterpret_cast<void*>(&setFileTime)};
  rows[kSetEndOfFile] = {"SetEndOfFile", reinterpret_cast<void*>(&setEndOfFile)};
  rows[kSetFileInformationByHandle] = {"SetFileInformationByHandle",
                                       reinterpret_cast<void*>(&setFileInformationByHandle)};
  rows[kNtSetInformationFile] = {"NtSetInformationFile", reinterpret_cast<void*>(&ntSetInformationFile)};
  rows[kMoveFileA] = {"MoveFileA", reinterpret_cast<void*>(&moveFileA)};
  rows[kMoveFileW] = {"MoveFileW", reinterpret_cast<void*>(&moveFileW)};
  rows[kMoveFileExA] = {"MoveFileExA", reinterpret_cast<void*>(&moveFileExA)};
  rows[kMoveFileExW] = {"MoveFileExW", reinterpret_cast<void*>(&moveFileExW)};
  rows[kReplaceFileA] = {"ReplaceFileA", reinterpret_cast<void*>(&replaceFileA)};
  rows[kReplaceFileW] = {"ReplaceFileW", reinterpret_cast<void*>(&replaceFileW)};
  rows[kDeleteFileA] = {"DeleteFileA", reinterpret_cast<void*>(&deleteFileA)};
  rows[kDeleteFileW] = {"DeleteFileW", reinterpret_cast<void*>(&deleteFileW)};
  rows[kCloseHandle] = {"CloseHandle", reinterpret_cast<void*>(&closeHandle)};
  rows[kSetKernelObjectSecurity] = {"SetKernelObjectSecurity", reinterpret_cast<void*>(&setKernelObjectSecurity)};
  rows[kSetConsoleCtrlHandler] = {"SetConsoleCtrlHandler", reinterpret_cast<void*>(&setConsoleCtrlHandler)};
  rows[kGetProcAddress] = {"GetProcAddress", reinterpret_cast<void*>(&getProcAddress)};
}

[[gnu::constructor]] void installRecorder() {
  const char* trace = std::getenv("BRAX_RECORD");
  const char* root = std::getenv("BRAX_RECORD_ROOT");
  if (trace == nullptr || root == nullptr) return;
  std::snprintf(recorder.data, sizeof recorder.data, "%s.data", trace);
  int length = MultiByteToWideChar(CP_ACP, 0, root, -1, recorder.root, 1000);
  if (length <= 1) return;
  for (wchar_t& c : recorder.root) c = lower(c);
  if (recorder.root[length - 2] != L'\\') std::wcscat(recorder.root, L"\\");
  const char* stopAt = std::getenv("BRAX_RECORD_STOP_AT");
  recorder.stopAt = stopAt != nullptr ? std::atol(stopAt) : 0;
  recorder.trace = trace;
  fillRows();
  brax::testsupport::pointImportsAtWrappers(rows);
}

}  // namespace
