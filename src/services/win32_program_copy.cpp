// This program's executable, where it lies, and its copy in the player's temporary folder, on
// kernel32's wide functions.
#include <windows.h>

#include <string>

#include "forms/win32/win32_common.h"
#include "services/elevated_start.h"
#include "services/win32_wide.h"

namespace {

// Whether a removal that gave `removed` left nothing of that name.
bool Gone(BOOL removed) {
  if (removed) return true;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

std::string ProgramFile() {
  return Utf8FromWide(backend::win32::ProgramPath<wchar_t>(GetModuleFileNameW).c_str());
}

bool LogonDrive(char letter) {
  const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
  if (GetDriveTypeW(root) == DRIVE_REMOTE) return true;
  // A SUBST drive is a fixed one to GetDriveType; only its target tells, a path of the
  // session's own ("\??\C:\Hry") where a real drive names a device ("\Device\HarddiskVolume2").
  wchar_t target[MAX_PATH];
  const wchar_t drive[] = {static_cast<wchar_t>(letter), L':', L'\0'};
  // 0 is failure: no such drive.
  if (QueryDosDeviceW(drive, target, MAX_PATH) == 0) return false;
  return target[0] == L'\\' && target[1] == L'?' && target[2] == L'?' && target[3] == L'\\';
}

std::string CopyToTemporaryFolder(const std::string& program) {
  const std::wstring source = WideFromUtf8(program);
  const std::size_t cut = source.find_last_of(L"\\/");
  // From the separator on: the program keeps its name, which gives the title of its boxes.
  const std::size_t name = source.size() - cut;
  // The copy's path; a longer one the system would not take anyway.
  wchar_t copy[MAX_PATH];
  // Ends in a backslash. 0 is failure; a length >= the size did not fit.
  const DWORD temporary = GetTempPathW(MAX_PATH, copy);
  // Room for the folder's name: "oprava-", a process id and an attempt, at most 24 characters.
  if (cut == std::wstring::npos || temporary == 0 || temporary + 24 + name >= MAX_PATH) return {};
  // A folder of its own, into which nothing else puts a DLL.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const int folder = static_cast<int>(temporary) +
                       wsprintfW(copy + temporary, L"oprava-%lu-%d",
                                 static_cast<unsigned long>(GetCurrentProcessId()), attempt);
    if (!CreateDirectoryW(copy, nullptr)) {
      if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return {};
    }
    source.copy(copy + folder, name, cut);
    copy[folder + name] = L'\0';
    // TRUE: never over a file of that name.
    if (CopyFileW(source.c_str(), copy, TRUE)) return Utf8FromWide(copy);
    DeleteFileW(copy);
    copy[folder] = L'\0';
    RemoveDirectoryW(copy);
    return {};
  }
  return {};
}

void RemoveTemporaryCopy(const std::string& copy) {
  std::wstring path = WideFromUtf8(copy);
  const std::size_t cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos) return;
  // The copy took the program's attributes, read-only among them.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  // The system lets go of an ended process's image, and of its working directory, a moment
  // after the process has ended: each is tried again for up to two seconds.
  for (int attempt = 0; attempt < 20 && !Gone(DeleteFileW(path.c_str())); ++attempt) Sleep(100);
  path[cut] = L'\0';
  for (int attempt = 0; attempt < 20 && !Gone(RemoveDirectoryW(path.c_str())); ++attempt) {
    Sleep(100);
  }
}
