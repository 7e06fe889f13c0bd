// Rights on kernel32, and on advapi32 loaded from the system directory when first needed: the
// program does not import it, so a plain start loads nothing more.
#include <windows.h>

#include <string>

#include "forms/win32/dll_search.h"
#include "services/services.h"
#include "services/win32_handle.h"

namespace {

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
  const auto open_token = backend::win32::SystemDllFunction<OpenProcessTokenFunction>(
      "advapi32.dll", "OpenProcessToken");
  const auto token_information = backend::win32::SystemDllFunction<GetTokenInformationFunction>(
      "advapi32.dll", "GetTokenInformation");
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
