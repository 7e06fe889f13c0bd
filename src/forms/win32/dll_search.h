// Where the process looks for DLLs, and the one way the program loads a system DLL itself.
#pragma once

#include <windows.h>

namespace backend::win32 {

// The kernel32 calls the DLL search makes: the system's own, unless a test has put others in
// their place to see them.
struct TDllSearchCalls {
  BOOL(WINAPI* SetDefaultDllDirectories)(DWORD);  // nullptr where the system lacks it
  BOOL(WINAPI* SetDllDirectoryA)(LPCSTR);         // nullptr where the system lacks it
  HMODULE(WINAPI* LoadLibraryExA)(LPCSTR, HANDLE, DWORD);
};
TDllSearchCalls SystemDllSearchCalls();
// The calls RestrictDllSearch and LoadSystemDll make from now on; the search counts as not
// restricted until RestrictDllSearch runs again.
void UseDllSearchCalls(const TDllSearchCalls& calls);

// The system DLL `name`, loaded by its full path in the system directory, so that no DLL of that
// name beside the program is taken; nullptr where it is not there. It stays loaded. Where the
// search could not be restricted, the DLLs it imports are looked for beside it, not in the
// program's folder first.
HMODULE LoadSystemDll(const char* name);

// A function of the system DLL `dll`, loaded as LoadSystemDll loads it; nullptr where the system
// lacks either.
template <typename Function>
Function SystemDllFunction(const char* dll, const char* name) {
  const HMODULE module = LoadSystemDll(dll);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace backend::win32
