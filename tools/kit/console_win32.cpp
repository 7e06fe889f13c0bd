// The kit's output on Windows: UTF-16 to a console, UTF-8 bytes to a file or a pipe.
#include <windows.h>

#include <string>

#include "kit/console.h"

namespace kit {
namespace {

void Write(DWORD which, std::string_view text) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) return;
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(handle, &mode)) {
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
}

}  // namespace

void WriteOut(std::string_view text) {
  Write(STD_OUTPUT_HANDLE, text);
}

void WriteErr(std::string_view text) {
  Write(STD_ERROR_HANDLE, text);
}

bool OwnsConsole() {
  // A prompt shares its console with the programs it starts; one made for this tool alone lists
  // only this process.
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

void WaitForEnter() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  char byte = 0;
  DWORD got = 0;
  while (ReadFile(input, &byte, 1, &got, nullptr) && got == 1 && byte != '\n') {
  }
}

}  // namespace kit
