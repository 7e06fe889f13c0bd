// The rights services on Windows: what may be changed, found out without changing it; whether the
// process is elevated; the start of this program with administrator rights and its exit code read
// back; the local application data folder. Under Wine every process is elevated and the start
// with rights needs no prompt.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "services/services.h"
#include "support/temp_dir.h"

namespace {

// Started with "exit-with N" (by the test of RunElevated), this program ends at once with N.
const bool kStartedToExit = [] {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments != nullptr && count == 2 &&
      std::wstring(arguments[1]).rfind(L"exit-with-", 0) == 0) {
    ExitProcess(static_cast<UINT>(std::wcstoul(arguments[1] + 10, nullptr, 10)));
  }
  LocalFree(arguments);
  return false;
}();

std::map<std::string, std::string> Listing(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Root())) {
    files[entry.path().string()] =
        entry.is_directory()
            ? "<dir>"
            : std::to_string(entry.file_size()) + " " +
                  std::to_string(GetFileAttributesA(entry.path().string().c_str()));
  }
  return files;
}

TEST(RightsTest, ChangesThatRightsAllowAreGranted) {
  TempDir dir;
  dir.WriteFile("Data/25", "old 25");
  dir.WriteFile("Duskhollow.exe", "old game");
  const std::string read_only = dir.WriteFile("Game.ini", "old ini");
  SetFileAttributesA(read_only.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  // Held by another program without any sharing: in use, which is no lack of rights.
  const HANDLE held = CreateFileA(dir.Path("Data/25").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const auto before = Listing(dir);
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"a file", dir.Path("Duskhollow.exe")},
      {"a read-only, hidden file", read_only},
      {"a file held without sharing", dir.Path("Data\\25")},
      {"a missing file in an existing folder", dir.Path("Data\\tutorial")},
      {"a missing folder", dir.Path("Missing\\file")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChangeRights(c.path), TChangeRights::Granted);
  }
  CloseHandle(held);
  // Asking changed nothing: no file, attribute or size.
  EXPECT_EQ(Listing(dir), before);
  SetFileAttributesA(read_only.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(RightsTest, WineRunsEveryProcessElevated) {
  EXPECT_TRUE(ProcessElevated());
}

TEST(RightsTest, StartWithRightsGivesTheExitCodeBack) {
  for (const std::uint32_t code : {0u, 7u, 0x4F500006u}) {
    SCOPED_TRACE(code);
    const TElevatedRun run = RunElevated("exit-with-" + std::to_string(code));
    EXPECT_EQ(run.Result, TElevatedRun::Ended);
    EXPECT_EQ(run.ExitCode, code);
  }
}

TEST(RightsTest, LocalAppDataIsAnExistingFolder) {
  const std::string local = LocalAppDataDirectory();
  ASSERT_FALSE(local.empty());
  EXPECT_TRUE(std::filesystem::is_directory(local)) << local;
}

}  // namespace
