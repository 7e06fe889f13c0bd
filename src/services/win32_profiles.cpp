// Every account's profile and the files in it, on the wide functions, so that a profile named in
// letters the ANSI code page lacks is reached all the same. advapi32, for the list of profiles,
// is loaded from the system directory when first needed.
#include <windows.h>

#include <string>
#include <vector>

#include "forms/win32/dll_search.h"
#include "services/files_below.h"
#include "services/services.h"
#include "services/win32_wide.h"

namespace {

using RegOpenKeyExFunction = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY);
using RegEnumKeyExFunction = LONG(WINAPI*)(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPWSTR, LPDWORD,
                                           PFILETIME);
using RegQueryValueExFunction = LONG(WINAPI*)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
using RegCloseKeyFunction = LONG(WINAPI*)(HKEY);

// The registry of advapi32; every function null where it cannot be had.
struct Registry {
  RegOpenKeyExFunction open = nullptr;
  RegEnumKeyExFunction enumerate = nullptr;
  RegQueryValueExFunction query = nullptr;
  RegCloseKeyFunction close = nullptr;
  bool Complete() const { return open && enumerate && query && close; }
};

Registry LoadRegistry() {
  using backend::win32::SystemDllFunction;
  Registry registry;
  registry.open = SystemDllFunction<RegOpenKeyExFunction>("advapi32.dll", "RegOpenKeyExW");
  registry.enumerate = SystemDllFunction<RegEnumKeyExFunction>("advapi32.dll", "RegEnumKeyExW");
  registry.query = SystemDllFunction<RegQueryValueExFunction>("advapi32.dll", "RegQueryValueExW");
  registry.close = SystemDllFunction<RegCloseKeyFunction>("advapi32.dll", "RegCloseKey");
  return registry;
}

// An open registry key, closed when the object goes.
class OpenKey {
 public:
  OpenKey(const Registry& registry, HKEY parent, const wchar_t* name) : registry_(registry) {
    // The 64-bit view where there is one; the list is the same in both, and XP ignores the flag.
    if (registry_.open(parent, name, 0, KEY_READ | KEY_WOW64_64KEY, &key_) != ERROR_SUCCESS) {
      key_ = nullptr;
    }
  }
  ~OpenKey() {
    if (key_ != nullptr) registry_.close(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY Get() const { return key_; }

 private:
  const Registry& registry_;
  HKEY key_ = nullptr;
};

// The profile folder that the key of one profile names, its variables expanded; empty where it
// names none.
std::wstring ProfileFolder(const Registry& registry, HKEY profile) {
  wchar_t value[MAX_PATH + 1] = {};
  DWORD type = 0;
  DWORD size = MAX_PATH * sizeof(wchar_t);  // one character kept for the terminator
  if (registry.query(profile, L"ProfileImagePath", nullptr, &type, reinterpret_cast<LPBYTE>(value),
                     &size) != ERROR_SUCCESS ||
      (type != REG_EXPAND_SZ && type != REG_SZ)) {
    return {};
  }
  wchar_t expanded[MAX_PATH];
  const DWORD length = ExpandEnvironmentStringsW(value, expanded, MAX_PATH);
  // The length counts the terminator; 0 is failure, more than the size did not fit.
  if (length <= 1 || length > MAX_PATH) return {};
  return expanded;
}

}  // namespace

std::string AnyLettersPath(const std::string& path) {
  return Utf8FromWide(WideFromAnsi(path));
}

std::string LocalAppDataDirectory() {
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH);
  // 0: not set (Windows XP has no such folder); >= the size: it did not fit.
  if (length == 0 || length >= MAX_PATH) return {};
  return Utf8FromWide(std::wstring(buffer, length));
}

std::vector<std::string> ProfileDirectories() {
  const Registry registry = LoadRegistry();
  if (!registry.Complete()) return {};
  const OpenKey list(registry, HKEY_LOCAL_MACHINE,
                     L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList");
  if (list.Get() == nullptr) return {};
  std::vector<std::string> folders;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];  // a security identifier in its text form, far shorter
    DWORD name_length = 256;
    const LONG found = registry.enumerate(list.Get(), index, name, &name_length, nullptr, nullptr,
                                          nullptr, nullptr);
    if (found == ERROR_NO_MORE_ITEMS) break;
    if (found != ERROR_SUCCESS) continue;  // a name too long for a profile: not one
    const OpenKey profile(registry, list.Get(), name);
    if (profile.Get() == nullptr) continue;
    const std::wstring folder = ProfileFolder(registry, profile.Get());
    if (!folder.empty()) folders.push_back(Utf8FromWide(folder));
  }
  return folders;
}

bool RealFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

void RemoveFileItself(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
  // A link's attributes would be set on the file it names; DeleteFile takes the link itself.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  DeleteFileW(wide.c_str());
}
