#include <windows.h>

#include <fstream>
#include <iterator>

#include "support/platform.h"
#include "support/temp_dir.h"

std::string UseTestWindowsDirectory(const TempDir&) {
  char buffer[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(buffer, MAX_PATH);
  return std::string(buffer, length);
}

void ForgetTestWindowsDirectory() {}

formwriter::Bytes GameProgram() {
  std::ifstream in(OPRAVA_DEMO_GAME, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned long ThisProcessId() {
  return GetCurrentProcessId();
}

namespace {

// Whether the file can be opened for writing now.
bool Writable(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace

bool SetImmutable(const std::string& path, bool immutable) {
  // Wine gives a file's host path and starts host programs; Windows has neither. Wine gives no
  // handle to wait on for a host program, so the flag is seen taking effect instead.
  using UnixName = char*(CDECL*)(const WCHAR*);
  const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return false;
  const std::wstring wide(path.begin(), path.end());  // temporary folders are ASCII
  char* host = unixName(wide.c_str());
  if (!host) return false;
  std::string commandLine =
      std::string("chattr ") + (immutable ? "+i" : "-i") + " \"" + host + "\"";
  HeapFree(GetProcessHeap(), 0, host);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA("Z:\\usr\\bin\\chattr", commandLine.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &startup, &process))
    return false;
  if (process.hThread) CloseHandle(process.hThread);
  if (process.hProcess) CloseHandle(process.hProcess);
  for (int i = 0; i < 100; ++i) {
    if (Writable(path) != immutable) return true;
    Sleep(50);
  }
  return false;
}
