// The rights services on Windows: what may be changed, found out without changing it; whether the
// process is elevated; the start of this program with administrator rights and its exit code read
// back; drives that only this logon session sees; every account's profile and the removal of a
// file below one. Under Wine every process is elevated and the start with rights needs no prompt.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "services/elevated_start.h"
#include "services/services.h"
#include "support/temp_dir.h"

namespace {

// What a start of this program where it runs from reports in its exit code.
constexpr UINT kReported = 0x100;
constexpr UINT kInTemporaryFolder = 1;  // its executable is in the temporary folder
constexpr UINT kInItsOwnFolder = 2;     // its working directory is its executable's folder

bool StartsWith(const std::wstring& text, const std::wstring& start) {
  return text.size() >= start.size() &&
         CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, text.c_str(),
                        static_cast<int>(start.size()), start.c_str(),
                        static_cast<int>(start.size())) == CSTR_EQUAL;
}

UINT WhereThisRuns() {
  wchar_t program[MAX_PATH], directory[MAX_PATH], temporary[MAX_PATH];
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  GetCurrentDirectoryW(MAX_PATH, directory);
  GetTempPathW(MAX_PATH, temporary);
  std::wstring folder = program;
  folder.erase(folder.find_last_of(L'\\'));
  std::wstring cwd = directory;
  if (!cwd.empty() && cwd.back() == L'\\') cwd.pop_back();
  return kReported | (StartsWith(program, temporary) ? kInTemporaryFolder : 0) |
         (StartsWith(cwd, folder) && cwd.size() == folder.size() ? kInItsOwnFolder : 0);
}

// Started by the tests of RunElevated: with "exit-with-N", this program ends at once with N;
// with "report-start", with where it runs from; with "start-report-elevated", it starts itself
// with rights as the worker is started, with "report-start", and ends with that one's code.
const bool kStartedToExit = [] {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments != nullptr && count == 2) {
    const std::wstring argument = arguments[1];
    if (argument.rfind(L"exit-with-", 0) == 0) {
      ExitProcess(static_cast<UINT>(std::wcstoul(arguments[1] + 10, nullptr, 10)));
    }
    if (argument == L"report-start") ExitProcess(WhereThisRuns());
    if (argument == L"start-report-elevated") {
      const TElevatedRun run = RunElevated("report-start");
      ExitProcess(run.Result == TElevatedRun::Ended ? run.ExitCode : 1);
    }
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

// The copies a start with rights from a network drive made in the temporary folder.
std::set<std::wstring> ProgramCopies() {
  wchar_t temporary[MAX_PATH];
  GetTempPathW(MAX_PATH, temporary);
  std::set<std::wstring> copies;
  for (const auto& entry : std::filesystem::directory_iterator(temporary)) {
    const std::wstring name = entry.path().filename().wstring();
    if (name.rfind(L"oprava-", 0) == 0) copies.insert(name);
  }
  return copies;
}

// The elevated process does not see the player's mapped drives, so a program on one starts it
// from a copy in the temporary folder, in the copy's folder, and removes the copy after. The
// prefix maps N: to a folder as a network drive; the program is started there by a folder name
// in letters of several code pages.
TEST(RightsTest, StartWithRightsFromANetworkDriveRunsALocalCopy) {
  ASSERT_TRUE(LogonDrive('N')) << "the prefix has no network drive N:";
  EXPECT_FALSE(LogonDrive('C'));
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring share = L"N:\\Sta\u017Een\u00E9 \u0416\u044F \u65E5\u672C";
  const std::wstring on_share = share + L"\\rights_test.exe";
  CreateDirectoryW(share.c_str(), nullptr);
  ASSERT_TRUE(CopyFileW(self, on_share.c_str(), FALSE));
  const auto copies_before = ProgramCopies();
  const struct {
    const char* name;
    std::wstring program;
    UINT reported;
  } cases[] = {
      {"from the network drive", on_share, kReported | kInTemporaryFolder | kInItsOwnFolder},
      {"from a local folder", self, kReported},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring command = L"\"" + c.program + L"\" start-report-elevated";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // In the root of C:, which is neither program's folder.
    ASSERT_TRUE(CreateProcessW(c.program.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                               nullptr, L"C:\\", &startup, &process));
    CloseHandle(process.hThread);
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    EXPECT_EQ(code, c.reported);
    EXPECT_EQ(ProgramCopies(), copies_before);
  }
  DeleteFileW(on_share.c_str());
  RemoveDirectoryW(share.c_str());
}

// The copy keeps the program's name and bytes in a folder of its own, a second one gets another
// folder, and a read-only copy is removed all the same; a copy that cannot be made leaves
// nothing.
TEST(RightsTest, CopiesInTheTemporaryFolder) {
  TempDir dir;
  const std::string program = dir.WriteFile("Oprava.exe", "MZ the installer");
  SetFileAttributesA(program.c_str(), FILE_ATTRIBUTE_READONLY);
  const auto copies_before = ProgramCopies();
  const std::string first = CopyToTemporaryFolder(program);
  const std::string second = CopyToTemporaryFolder(program);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  const std::filesystem::path first_path(std::filesystem::u8path(first));
  EXPECT_EQ(first_path.filename(), "Oprava.exe");
  EXPECT_NE(first_path.parent_path(), std::filesystem::u8path(second).parent_path());
  EXPECT_EQ(ProgramCopies().size(), copies_before.size() + 2);
  std::ifstream in(first_path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "MZ the installer");
  in.close();
  RemoveTemporaryCopy(first);
  RemoveTemporaryCopy(second);
  EXPECT_EQ(ProgramCopies(), copies_before);
  EXPECT_EQ(CopyToTemporaryFolder(dir.Path("missing.exe")), "");
  EXPECT_EQ(ProgramCopies(), copies_before);
  SetFileAttributesA(program.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A folder that SUBST made a drive is a fixed drive to GetDriveType, yet the elevated process
// does not see it either, as it does not see a network drive; a drive of the system is seen.
TEST(RightsTest, ASubstDriveIsOneThatOnlyThisLogonSessionSees) {
  const TempDir folder;
  // The last free letter from Z: back.
  wchar_t letter = L'Z';
  while (letter > L'D' && GetLogicalDrives() & (1u << (letter - L'A'))) --letter;
  const wchar_t drive[] = {letter, L':', L'\0'};
  ASSERT_TRUE(DefineDosDeviceW(0, drive, folder.Root().wstring().c_str()));
  EXPECT_TRUE(LogonDrive(static_cast<char>(letter)));
  EXPECT_TRUE(LogonDrive('N'));
  EXPECT_FALSE(LogonDrive('C'));
  DefineDosDeviceW(DDD_REMOVE_DEFINITION, drive, nullptr);
  EXPECT_FALSE(LogonDrive(static_cast<char>(letter)));
}

TEST(RightsTest, LocalAppDataIsAnExistingFolder) {
  const std::string local = LocalAppDataDirectory();
  ASSERT_FALSE(local.empty());
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::u8path(local))) << local;
}

// The profiles Windows lists are read with their variables expanded: this account's is among
// them, the folder that holds its local application data.
TEST(RightsTest, ThisAccountsProfileIsListed) {
  const std::string local = LocalAppDataDirectory();
  ASSERT_FALSE(local.empty());
  const std::vector<std::string> profiles = ProfileDirectories();
  bool found = false;
  for (const std::string& profile : profiles) {
    EXPECT_EQ(profile.find('%'), std::string::npos) << profile;
    found = found || _stricmp((profile + "\\AppData\\Local").c_str(), local.c_str()) == 0;
  }
  EXPECT_TRUE(found) << local;
}

// A copy in a folder named in letters of several code pages goes, read-only or not; a folder of
// that name, and a file that ".." would reach, stay.
TEST(RightsTest, RemoveFileBelowTakesOnlyFilesReachedThroughRealFolders) {
  const TempDir dir;
  const std::string store =
      "Sta\xC5\xBE"
      "en\xC3\xA9 \xD0\x96\xD1\x8F/VirtualStore";
  const std::filesystem::path root = dir.Root();
  const auto write = [&root](const std::string& relative, const char* bytes) {
    const std::filesystem::path path = root / std::filesystem::u8path(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  const auto copy = write(store + "/Hry/Game.ini", "stale");
  const auto read_only = write(store + "/Hry/Data/25", "stale");
  SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_READONLY);
  std::filesystem::create_directories(root / std::filesystem::u8path(store + "/Hry/Data/tutorial"));
  const auto outside = write("elsewhere/Hry/Game.ini", "another program's");
  const std::u8string in_letters = (root / std::filesystem::u8path(store)).u8string();
  const std::string folder(in_letters.begin(), in_letters.end());

  RemoveFileBelow(folder, "Hry\\Game.ini");
  RemoveFileBelow(folder, "Hry/Data\\25");
  RemoveFileBelow(folder, "Hry\\Data\\tutorial");
  RemoveFileBelow(folder, "Hry\\..\\..\\elsewhere\\Hry\\Game.ini");
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_FALSE(std::filesystem::exists(read_only));
  EXPECT_TRUE(
      std::filesystem::is_directory(root / std::filesystem::u8path(store + "/Hry/Data/tutorial")));
  EXPECT_TRUE(std::filesystem::exists(outside));
}

TEST(RightsTest, RemoveFileBelowNeverFollowsALinkOnTheWay) {
  const TempDir dir;
  const std::filesystem::path root = dir.Root();
  dir.WriteFile("elsewhere/Hry/Game.ini", "another program's");
  dir.MakeDir("VirtualStore");
  const std::filesystem::path linked = root / "VirtualStore" / "Linked";
  // Wine 8 says it made the link and makes nothing: only the attributes tell.
  if (!CreateSymbolicLinkW(linked.c_str(), (root / "elsewhere").c_str(),
                           SYMBOLIC_LINK_FLAG_DIRECTORY) ||
      GetFileAttributesW(linked.c_str()) == INVALID_FILE_ATTRIBUTES ||
      (GetFileAttributesW(linked.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    GTEST_SKIP() << "no symbolic link to a folder can be made here";
  }
  RemoveFileBelow(dir.Path("VirtualStore"), "Linked\\Hry\\Game.ini");
  EXPECT_EQ(dir.ReadFile("elsewhere/Hry/Game.ini"), "another program's");
}

}  // namespace
