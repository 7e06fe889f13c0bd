/*
 * Runs a callback the first time, during this program's own kernel32 calls, that a folder holds a
 * name besides the watched file. The constructor saves each real function before pointing its
 * import slot at a probed version. Each probed version calls Check on the active probe and then
 * the saved function. The destructor puts the saved functions back.
 */
#include "support/aside_probe.h"

#include <windows.h>

#include <stdexcept>

#include "support/import_hook.h"

namespace {

// The one probe whose Check the probed functions run; null when no probe is live.
AsideProbe* active = nullptr;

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

// One replaced import: its name, the probed function, and where the real address is kept for the
// probed one to call.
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
  // One probe at a time, since the probed functions report to this single pointer.
  if (active) throw std::logic_error("one AsideProbe at a time");
  for (const Replacement& each : kReplacements) {
    // The real function is kept before the slot changes, so that a probed call always has it.
    void** slot = KernelImportSlot(each.name);
    *each.real =
        slot ? *slot
             : reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), each.name));
    // Without a slot nothing is replaced, so calls of that name are never probed.
    if (slot) SwapImport(slot, each.probed);
  }
  active = this;
}

AsideProbe::~AsideProbe() {
  // Cleared before the slots are restored, so calls made meanwhile no longer reach this probe.
  active = nullptr;
  for (const Replacement& each : kReplacements)
    if (void** slot = KernelImportSlot(each.name)) SwapImport(slot, *each.real);
}

void AsideProbe::Check() {
  // reacting_ stops a probed call made by react_ itself from scanning and reacting a second time.
  if (reacted_ || reacting_) return;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((folder_ + "\\*").c_str(), &found);
  // A folder that cannot be listed counts as nothing moved yet; a later call checks again.
  if (search == INVALID_HANDLE_VALUE) return;
  std::string other;
  do {
    const std::string entry = found.cFileName;
    // Any entry, file or directory, other than the file's own name counts; the loop stops at the
    // first.
    if (entry != "." && entry != ".." && entry != name_) other = entry;
  } while (other.empty() && FindNextFileA(search, &found));
  FindClose(search);
  if (other.empty()) return;
  reacting_ = true;
  react_(other);
  reacting_ = false;
  reacted_ = true;
}
