#include "support/aside_probe.h"

#include <windows.h>

#include <cstring>
#include <stdexcept>

namespace {

AsideProbe* active = nullptr;

// The entry of `function` in this program's import table of kernel32.dll; null when the program
// does not import it.
void** ImportSlot(const char* function) {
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
    auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
        return reinterpret_cast<void**>(&slots->u1.Function);
    }
  }
  return nullptr;
}

// Writes `value` into an import slot; gives what was there.
void* Swap(void** slot, void* value) {
  DWORD protection;
  if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection))
    throw std::runtime_error("the import table cannot be written");
  void* old = *slot;
  *slot = value;
  VirtualProtect(slot, sizeof *slot, protection, &protection);
  return old;
}

void CheckActive() {
  if (active) active->Check();
}

decltype(&CloseHandle) realCloseHandle;
decltype(&DeleteFileA) realDeleteFileA;
decltype(&MoveFileA) realMoveFileA;
decltype(&MoveFileExA) realMoveFileExA;

BOOL WINAPI ProbedCloseHandle(HANDLE handle) {
  CheckActive();
  return realCloseHandle(handle);
}
BOOL WINAPI ProbedDeleteFileA(LPCSTR path) {
  CheckActive();
  return realDeleteFileA(path);
}
BOOL WINAPI ProbedMoveFileA(LPCSTR from, LPCSTR to) {
  CheckActive();
  return realMoveFileA(from, to);
}
BOOL WINAPI ProbedMoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  CheckActive();
  return realMoveFileExA(from, to, flags);
}

struct Replacement {
  const char* name;
  void* probed;
  void** real;
};
const Replacement kReplacements[] = {
    {"CloseHandle", reinterpret_cast<void*>(&ProbedCloseHandle),
     reinterpret_cast<void**>(&realCloseHandle)},
    {"DeleteFileA", reinterpret_cast<void*>(&ProbedDeleteFileA),
     reinterpret_cast<void**>(&realDeleteFileA)},
    {"MoveFileA", reinterpret_cast<void*>(&ProbedMoveFileA),
     reinterpret_cast<void**>(&realMoveFileA)},
    {"MoveFileExA", reinterpret_cast<void*>(&ProbedMoveFileExA),
     reinterpret_cast<void**>(&realMoveFileExA)},
};

}  // namespace

AsideProbe::AsideProbe(std::string folder, std::string name,
                       std::function<void(const std::string&)> react)
    : folder_(std::move(folder)), name_(std::move(name)), react_(std::move(react)) {
  if (active) throw std::logic_error("one AsideProbe at a time");
  for (const Replacement& each : kReplacements) {
    // The real function is kept before the slot changes, so that a probed call always has it.
    void** slot = ImportSlot(each.name);
    *each.real =
        slot ? *slot
             : reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), each.name));
    if (slot) Swap(slot, each.probed);
  }
  active = this;
}

AsideProbe::~AsideProbe() {
  active = nullptr;
  for (const Replacement& each : kReplacements)
    if (void** slot = ImportSlot(each.name)) Swap(slot, *each.real);
}

void AsideProbe::Check() {
  if (reacted_ || reacting_) return;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((folder_ + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::string other;
  do {
    const std::string entry = found.cFileName;
    if (entry != "." && entry != ".." && entry != name_) other = entry;
  } while (other.empty() && FindNextFileA(search, &found));
  FindClose(search);
  if (other.empty()) return;
  reacting_ = true;
  react_(other);
  reacting_ = false;
  reacted_ = true;
}
