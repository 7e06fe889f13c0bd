// The start with administrator rights on shell32, loaded from the system directory when first
// needed: the program does not import it, so a plain start loads nothing more.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>

#include "forms/application.h"
#include "forms/win32/dll_search.h"
#include "forms/win32/win32_common.h"
#include "services/elevated_start.h"
#include "services/win32_handle.h"
#include "services/win32_wide.h"

namespace {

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

TElevatedRun StartElevated(const std::string& program, const std::string& argument,
                           const std::string& directory) {
  using ShellExecuteExFunction = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);
  const auto shell_execute =
      backend::win32::SystemDllFunction<ShellExecuteExFunction>("shell32.dll", "ShellExecuteExW");
  // Wide, so that a folder named in letters outside the ANSI code page starts it all the same.
  const std::wstring file = WideFromUtf8(program);
  const std::wstring folder = WideFromUtf8(directory);
  if (shell_execute == nullptr || file.empty()) return {TElevatedRun::NotStarted, 0};
  const std::wstring parameters(argument.begin(), argument.end());  // ASCII

  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  // The prompt comes to the front only with an owner window of the program that asks; it has
  // its taskbar button while the prompt is open.
  const HWND owner = Application != nullptr ? static_cast<HWND>(Application->Handle()) : nullptr;
  info.hwnd = owner;
  info.lpVerb = L"runas";
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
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
