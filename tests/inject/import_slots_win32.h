// Points the running executable's own import slots at test wrappers, and
// what it looks up at run time too: the fault injector and the call
// recorder both swap brax.exe's calls this way, so the shipped exe is never
// touched.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace brax::testsupport {

// For every import named by a row of `rows` (fields name, wrapper, real),
// keeps the real function in row.real and points the slot at row.wrapper.
template <typename Row, std::size_t Count>
void pointImportsAtWrappers(Row (&rows)[Count]) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       library->Name != 0; ++library) {
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const char* name = reinterpret_cast<const char*>(
          reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name);
      for (Row& row : rows) {
        if (row.name == nullptr || std::strcmp(row.name, name) != 0) continue;
        row.real = reinterpret_cast<void*>(slots->u1.Function);
        DWORD protection = 0;
        VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
        slots->u1.Function = reinterpret_cast<decltype(slots->u1.Function)>(row.wrapper);
        VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
      }
    }
  }
}

// What a wrapped GetProcAddress hands back: for a name a row of `rows`
// wraps (other than `self`, GetProcAddress's own row), its wrapper, with
// the function found kept in row.real; else what was found.
template <typename Row, std::size_t Count>
FARPROC wrapperOrFound(Row (&rows)[Count], const Row& self, FARPROC found, LPCSTR name) {
  if (found == nullptr || reinterpret_cast<std::uintptr_t>(name) >> 16 == 0) return found;  // an ordinal
  for (Row& row : rows) {
    if (&row == &self || row.name == nullptr || std::strcmp(row.name, name) != 0) continue;
    row.real = reinterpret_cast<void*>(found);
    return reinterpret_cast<FARPROC>(row.wrapper);
  }
  return found;
}

}  // namespace brax::testsupport
