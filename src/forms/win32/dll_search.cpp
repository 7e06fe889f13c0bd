// Where the process looks for DLLs. Windows looks for a DLL that is not one of its known system
// DLLs in the program's own folder first, and window and dialog code loads such DLLs by name:
// started from a Downloads folder, the program would load whatever lies there under those names.
#include "forms/win32/dll_search.h"

#include <string>

#include "forms/backend.h"
#include "forms/win32/win32_common.h"

namespace backend {
namespace win32 {
namespace {

// Windows 8 and later, and Vista and 7 with KB2533623; not in Windows XP.
constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32

// What windows, dialogs and their themes load by name where the search cannot be restricted.
constexpr const char* kWindowDlls[] = {"uxtheme.dll", "dwmapi.dll", "msimg32.dll", "oleacc.dll"};

struct DllSearch {
  TDllSearchCalls calls = SystemDllSearchCalls();
  bool restricted = false;  // to the system directory, for every load
};

DllSearch& Search() {
  static DllSearch search;
  return search;
}

std::string SystemDirectory() {
  char buffer[MAX_PATH];
  const UINT length = GetSystemDirectoryA(buffer, MAX_PATH);
  // 0 is failure; a length >= the size means it did not fit.
  if (length == 0 || length >= MAX_PATH) return {};
  return std::string(buffer, length);
}

}  // namespace

TDllSearchCalls SystemDllSearchCalls() {
  using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
  using SetDllDirectoryFunction = BOOL(WINAPI*)(LPCSTR);  // Windows XP SP1 and later
  return {
      LoadedFunction<SetDefaultDllDirectoriesFunction>("kernel32.dll", "SetDefaultDllDirectories"),
      LoadedFunction<SetDllDirectoryFunction>("kernel32.dll", "SetDllDirectoryA"),
      &::LoadLibraryExA};
}

void UseDllSearchCalls(const TDllSearchCalls& calls) {
  Search() = {calls, false};
}

HMODULE LoadSystemDll(const char* name) {
  const std::string system = SystemDirectory();
  if (system.empty()) return nullptr;
  // Where the search is restricted, the DLL's own imports are looked for in the system
  // directory too. Elsewhere a plain load would look for them in the program's folder first;
  // this flag makes it look beside the DLL instead.
  const DWORD flags = Search().restricted ? 0 : LOAD_WITH_ALTERED_SEARCH_PATH;
  return Search().calls.LoadLibraryExA((system + "\\" + name).c_str(), nullptr, flags);
}

}  // namespace win32

void RestrictDllSearch() {
  win32::DllSearch& search = win32::Search();
  // Nonzero is success.
  search.restricted = search.calls.SetDefaultDllDirectories != nullptr &&
                      search.calls.SetDefaultDllDirectories(win32::kSearchSystem32) != 0;
  if (search.restricted) return;

  // Older systems: the working directory at least leaves the search.
  if (search.calls.SetDllDirectoryA != nullptr) search.calls.SetDllDirectoryA("");
  // The program's own folder cannot leave it, so the DLLs the window code pulls in are loaded
  // from the system directory first: a later load by name finds them loaded. One that this
  // Windows lacks is simply not there.
  for (const char* name : win32::kWindowDlls) win32::LoadSystemDll(name);
}

}  // namespace backend
