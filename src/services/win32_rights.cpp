// Rights on kernel32, and on shell32 and advapi32 loaded from the system directory when first
// needed: the program imports neither, so a plain start loads nothing more.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>

#include "forms/application.h"
#include "forms/win32/win32_common.h"
#include "services/services.h"
#include "services/win32_handle.h"

namespace {

// A function of a system DLL, loaded by its full path so that no DLL of that name beside the
// program is taken; nullptr where the system lacks either. The DLL stays loaded.
template <typename Function>
Function SystemFunction(const char* dll, const char* name) {
  char directory[MAX_PATH];
  const UINT length = GetSystemDirectoryA(directory, MAX_PATH);
  // 0 is failure; a length >= the size means it did not fit.
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const HMODULE module = LoadLibraryA((std::string(directory, length) + "\\" + dll).c_str());
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Whether an open of `path` for `access` is refused for lack of rights. It shares everything, so
// a holder can refuse it only with a sharing violation, which is no lack of rights; an open
// changes nothing.
bool AccessDenied(const std::string& path, DWORD access, DWORD flags) {
  const OwnedHandle file(CreateFileA(path.c_str(), access,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, flags, nullptr));
  return !file.Valid() && GetLastError() == ERROR_ACCESS_DENIED;
}

// The folder that holds `path`; "X:\" for a file in a drive's root.
std::string FolderOf(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return ".";
  if (separator == 2 && path[1] == ':') return path.substr(0, 3);
  return path.substr(0, separator);
}

// Waits for `process`, dispatching this thread's messages meanwhile so that its windows do not
// hang. A quit message is put back for the loop it belongs to.
void WaitAnswering(HANDLE process) {
  bool quit = false;
  int quit_code = 0;
  for (;;) {
    const DWORD woken = MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT);
    if (woken != WAIT_OBJECT_0 + 1) break;  // the process ended, or the wait failed
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit = true;
        quit_code = static_cast<int>(message.wParam);
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  WaitForSingleObject(process, INFINITE);
  if (quit) PostQuitMessage(quit_code);
}

}  // namespace

TChangeRights ChangeRights(const std::string& path) {
  // A new file needs the folder's right to add one; the old file, the right to delete it.
  // Opening for those rights asks for them without using them. Delete is never redirected to a
  // virtualised copy of a file that has none, so a program without rights is refused it.
  if (AccessDenied(FolderOf(path), FILE_ADD_FILE, FILE_FLAG_BACKUP_SEMANTICS)) {
    return TChangeRights::Denied;
  }
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
      AccessDenied(path, DELETE, 0)) {
    return TChangeRights::Denied;
  }
  return TChangeRights::Granted;
}

bool ProcessElevated() {
  using OpenProcessTokenFunction = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
  using GetTokenInformationFunction =
      BOOL(WINAPI*)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD, PDWORD);
  const auto open_token =
      SystemFunction<OpenProcessTokenFunction>("advapi32.dll", "OpenProcessToken");
  const auto token_information =
      SystemFunction<GetTokenInformationFunction>("advapi32.dll", "GetTokenInformation");
  if (open_token == nullptr || token_information == nullptr) return false;
  HANDLE token = nullptr;
  if (!open_token(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  const OwnedHandle owned(token);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  // Vista and later; XP knows no such class and fails the call.
  if (!token_information(token, TokenElevation, &elevation, sizeof elevation, &size)) return false;
  return elevation.TokenIsElevated != 0;
}

TElevatedRun RunElevated(const std::string& argument) {
  using ShellExecuteExFunction = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);
  const auto shell_execute =
      SystemFunction<ShellExecuteExFunction>("shell32.dll", "ShellExecuteExW");
  // Wide, so that a folder named in letters outside the ANSI code page starts it all the same.
  const std::wstring program = backend::win32::ProgramPath<wchar_t>(GetModuleFileNameW);
  if (shell_execute == nullptr || program.empty()) return {TElevatedRun::NotStarted, 0};
  const std::wstring parameters(argument.begin(), argument.end());  // ASCII

  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  // The prompt comes to the front only with an owner window of the program that asks; it has
  // its taskbar button while the prompt is open.
  const HWND owner = Application != nullptr ? static_cast<HWND>(Application->Handle()) : nullptr;
  info.hwnd = owner;
  info.lpVerb = L"runas";
  info.lpFile = program.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  bool started;
  DWORD error;
  {
    const backend::win32::TaskbarButtonScope button(owner);
    started = shell_execute(&info) != FALSE;
    error = GetLastError();
  }
  if (!started) {
    return {error == ERROR_CANCELLED ? TElevatedRun::Declined : TElevatedRun::NotStarted, 0};
  }
  // Started through a route that gives no process (none is expected for a program).
  if (info.hProcess == nullptr) return {TElevatedRun::NotStarted, 0};
  const OwnedHandle process(info.hProcess);
  WaitAnswering(process.Get());
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(process.Get(), &exit_code)) return {TElevatedRun::NotStarted, 0};
  return {TElevatedRun::Ended, exit_code};
}

std::string LocalAppDataDirectory() {
  char buffer[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("LOCALAPPDATA", buffer, MAX_PATH);
  // 0: not set (Windows XP has no such folder); >= the size: it did not fit.
  if (length == 0 || length >= MAX_PATH) return {};
  return std::string(buffer, length);
}
