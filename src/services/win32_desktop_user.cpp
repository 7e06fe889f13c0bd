// The start of a program as the person at the desktop, from a process that may run with
// administrator rights, or as another account: with a copy of the rights of the desktop shell,
// which runs as that person, without administrator rights. advapi32 is loaded from the system
// directory when first needed; CreateProcessWithTokenW is looked up, since Windows XP lacks it.
#include <windows.h>

#include <string>

#include "forms/win32/dll_search.h"
#include "services/services.h"
#include "services/win32_handle.h"
#include "services/win32_wide.h"

namespace {

// The rights of the desktop shell's process, as a token that a new process can be given; an
// invalid handle where there is no shell (Wine has none) or its rights may not be had.
OwnedHandle DesktopShellToken() {
  using OpenProcessTokenFunction = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
  using DuplicateTokenExFunction = BOOL(WINAPI*)(HANDLE, DWORD, LPSECURITY_ATTRIBUTES,
                                                 SECURITY_IMPERSONATION_LEVEL, TOKEN_TYPE, PHANDLE);
  const auto open_token = backend::win32::SystemDllFunction<OpenProcessTokenFunction>(
      "advapi32.dll", "OpenProcessToken");
  const auto duplicate = backend::win32::SystemDllFunction<DuplicateTokenExFunction>(
      "advapi32.dll", "DuplicateTokenEx");
  const HWND shell = GetShellWindow();
  DWORD shell_process_id = 0;
  if (open_token == nullptr || duplicate == nullptr || shell == nullptr ||
      GetWindowThreadProcessId(shell, &shell_process_id) == 0 || shell_process_id == 0) {
    return OwnedHandle(nullptr);
  }
  // Vista's narrower right, which a process of another account grants more often.
  constexpr DWORD kQueryLimitedInformation = 0x1000;  // PROCESS_QUERY_LIMITED_INFORMATION
  const OwnedHandle shell_process(OpenProcess(kQueryLimitedInformation, FALSE, shell_process_id));
  HANDLE shell_token = nullptr;
  if (!shell_process.Valid() || !open_token(shell_process.Get(), TOKEN_DUPLICATE, &shell_token)) {
    return OwnedHandle(nullptr);
  }
  const OwnedHandle owned_shell_token(shell_token);
  HANDLE token = nullptr;
  if (!duplicate(shell_token,
                 TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE | TOKEN_ADJUST_DEFAULT |
                     TOKEN_ADJUST_SESSIONID,
                 nullptr, SecurityImpersonation, TokenPrimary, &token)) {
    return OwnedHandle(nullptr);
  }
  return OwnedHandle(token);
}

}  // namespace

bool StartProgramAsDesktopUser(const std::string& path, const std::string& directory) {
  using CreateProcessWithTokenFunction =
      BOOL(WINAPI*)(HANDLE, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW,
                    LPPROCESS_INFORMATION);
  const auto create_process = backend::win32::SystemDllFunction<CreateProcessWithTokenFunction>(
      "advapi32.dll", "CreateProcessWithTokenW");
  if (create_process == nullptr) return false;  // Windows XP
  const std::wstring program = WideFromAnsi(path);
  const std::wstring folder = WideFromAnsi(directory);
  if (program.empty()) return false;
  const OwnedHandle token = DesktopShellToken();
  if (!token.Valid()) return false;
  // The same command line as any other start: the path alone, unquoted; the call may write
  // into it.
  std::wstring command_line = program;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  // No environment given: the new process gets the desktop user's own.
  if (!create_process(token.Get(), 0, program.c_str(), command_line.data(), 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}
