// Where the program's own loads of system DLLs look for what those DLLs import: on a system
// without SetDefaultDllDirectories (XP; Vista and 7 without the update), or one that refuses it,
// beside the DLL, not in the program's folder first; where it restricts the search, as it is.
// The calls of the DLL search are the test's: they record each call and hand the loads on.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "forms/backend.h"
#include "forms/win32/dll_search.h"
#include "services/services.h"

namespace {

struct Load {
  std::string path;
  DWORD flags;
};
std::vector<Load> loads;
std::vector<std::string> dll_directories;

BOOL WINAPI Takes(DWORD) {
  return TRUE;
}
BOOL WINAPI Refuses(DWORD) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
BOOL WINAPI RecordDllDirectory(LPCSTR path) {
  dll_directories.push_back(path == nullptr ? "(none)" : path);
  return TRUE;
}
HMODULE WINAPI RecordLoad(LPCSTR path, HANDLE file, DWORD flags) {
  loads.push_back({path, flags});
  // Not handed out, so that the start with rights ends there, before it starts anything.
  const std::string name = path;
  if (name.size() >= 11 && lstrcmpiA(name.c_str() + name.size() - 11, "shell32.dll") == 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return LoadLibraryExA(path, file, flags);
}

std::string SystemDirectory() {
  char buffer[MAX_PATH];
  const UINT length = GetSystemDirectoryA(buffer, MAX_PATH);
  return std::string(buffer, length);
}

class DllSearchTest : public ::testing::Test {
 protected:
  ~DllSearchTest() override {
    backend::win32::UseDllSearchCalls(backend::win32::SystemDllSearchCalls());
  }
};

TEST_F(DllSearchTest, SystemDllsAreLoadedByFullPathAndTheirImportsLookedForBesideThem) {
  using SetDefault = BOOL(WINAPI*)(DWORD);
  const struct {
    const char* name;
    SetDefault set_default_dll_directories;
    bool restricted;
  } cases[] = {
      {"a system without SetDefaultDllDirectories", nullptr, false},
      {"a system that refuses it", Refuses, false},
      {"a system that takes it", Takes, true},
  };
  const std::string system = SystemDirectory();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    loads.clear();
    dll_directories.clear();
    backend::win32::UseDllSearchCalls(
        {c.set_default_dll_directories, RecordDllDirectory, RecordLoad});

    backend::RestrictDllSearch();
    ProcessElevated();                                                       // advapi32
    EXPECT_EQ(RunElevated("exit-with-0").Result, TElevatedRun::NotStarted);  // shell32

    std::set<std::string> names;
    for (const Load& load : loads) {
      SCOPED_TRACE(load.path);
      ASSERT_GT(load.path.size(), system.size() + 1);
      EXPECT_EQ(load.path.substr(0, system.size() + 1), system + "\\");
      EXPECT_EQ(load.flags, c.restricted ? 0u : static_cast<DWORD>(LOAD_WITH_ALTERED_SEARCH_PATH));
      names.insert(load.path.substr(system.size() + 1));
    }
    // Where the search is restricted, the DLLs of window code need no loading ahead.
    const std::set<std::string> expected =
        c.restricted ? std::set<std::string>{"advapi32.dll", "shell32.dll"}
                     : std::set<std::string>{"advapi32.dll", "dwmapi.dll",  "msimg32.dll",
                                             "oleacc.dll",   "shell32.dll", "uxtheme.dll"};
    EXPECT_EQ(names, expected);
    // The working directory leaves the search where it cannot be restricted.
    EXPECT_EQ(dll_directories,
              c.restricted ? std::vector<std::string>{} : std::vector<std::string>{""});
  }
}

}  // namespace
