/*
 * Redirects this program's own kernel32 imports by rewriting their entries in the executable's
 * import address table, and later puts them back. KernelImportSlot walks the loaded image's
 * headers to find the entry, and SwapImport writes it under briefly widened page protection.
 * KernelImportHook pairs the two: its constructor swaps in the replacement and keeps what was
 * there, and its destructor writes that back.
 */
#include "support/import_hook.h"

#include <windows.h>

#include <cstring>
#include <stdexcept>

void** KernelImportSlot(const char* function) {
  // The executable's load address; every relative address in the headers is added to it.
  auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleA(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return nullptr;
  for (auto* library =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       library->Name != 0; ++library) {
    if (_stricmp(reinterpret_cast<const char*>(base + library->Name), "kernel32.dll") != 0)
      continue;
    // OriginalFirstThunk lists the imported names and FirstThunk the parallel slots the loader
    // filled, so advancing both together keeps name n beside slot n.
    auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // Imports by ordinal carry no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
        return reinterpret_cast<void**>(&slots->u1.Function);
    }
  }
  return nullptr;
}

void* SwapImport(void** slot, void* value) {
  DWORD protection;
  if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection))
    throw std::runtime_error("the import table cannot be written");
  void* old = *slot;
  *slot = value;
  // Restores the earlier protection; a failure here is not reported.
  VirtualProtect(slot, sizeof *slot, protection, &protection);
  return old;
}

// original_ starts as GetProcAddress's answer, so Original() gives the real function even when
// nothing is hooked.
KernelImportHook::KernelImportHook(const char* function, void* replacement)
    : slot_(KernelImportSlot(function)),
      original_(
          reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), function))) {
  if (slot_) original_ = SwapImport(slot_, replacement);
}

KernelImportHook::~KernelImportHook() {
  if (slot_) SwapImport(slot_, original_);
}
