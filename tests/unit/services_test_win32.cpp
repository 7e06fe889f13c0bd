// What only Windows has: the Windows directory, file attributes, delete sharing, a removal that
// other programs meddle with or that is cut short or meets a symbolic link, and the start of a
// program whose path holds a space.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "services/services.h"
#include "support/aside_probe.h"
#include "support/import_hook.h"
#include "support/temp_dir.h"

namespace {

class WindowsServices : public ::testing::Test {
 protected:
  TempDir dir;
};

std::string ThisProgramsFolder() {
  char self[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string folder(self, length);
  folder.resize(folder.find_last_of('\\') + 1);
  return folder;
}

// Waits up to ten seconds for either file to appear.
void WaitForEither(const std::string& one, const std::string& other) {
  for (int i = 0; i < 200 && !std::filesystem::exists(one) && !std::filesystem::exists(other); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST_F(WindowsServices, WindowsDirectoryIsAnExistingDirectory) {
  const auto windows = WindowsDirectory();
  ASSERT_TRUE(windows.has_value());
  EXPECT_FALSE(windows->empty());
  EXPECT_NE(windows->back(), '\\');
  EXPECT_TRUE(std::filesystem::is_directory(*windows)) << *windows;
}

// Another program's handle on the old file, opened as a virus scanner, an indexer or the running
// game opens it.
class Holder {
 public:
  Holder(const std::string& path, DWORD access, DWORD sharing)
      : handle_(CreateFileA(path.c_str(), access, sharing, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  // Takes over a handle already open.
  explicit Holder(HANDLE handle) : handle_(handle) {}
  ~Holder() { Release(); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  bool Holds() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Release() {
    if (Holds()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

// A holder that shares deletion only lets the file be marked for deletion, which keeps its name
// taken until the holder lets go: the name must be free all the same. A holder that does not
// share deletion keeps the file where it is.
TEST_F(WindowsServices, RemoveFileFreesTheNameWhateverHoldsTheFileWithDeleteSharing) {
  struct Case {
    const char* name;
    DWORD access;
    DWORD sharing;
    bool removed;
  };
  const Case cases[] = {
      {"scanner: read, sharing read and delete", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
       true},
      {"indexer: read, sharing everything", GENERIC_READ,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
      {"read and write, sharing delete", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, true},
      {"in use: read, sharing read", GENERIC_READ, FILE_SHARE_READ, false},
      {"in use: read and write, sharing read and write", GENERIC_READ | GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE, false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    const TempDir game;
    const std::string path = game.WriteFile("Duskhollow.exe", "old");
    Holder holder(path, each.access, each.sharing);
    ASSERT_TRUE(holder.Holds());

    SetNormalAttributes(path);
    ASSERT_EQ(RemoveFile(path), each.removed);
    if (each.removed) {
      TFileStream created(path, TFileStream::fmCreate);
      EXPECT_EQ(created.Write("new", 3), 3);
    }
    holder.Release();
    EXPECT_EQ(game.Names(), std::vector<std::string>{"Duskhollow.exe"});
    EXPECT_EQ(game.ReadFile("Duskhollow.exe"), each.removed ? "new" : "old");
  }
}

// The opens this program makes through CreateFileA while a test watches: the path and the flags.
struct Open {
  std::string Path;
  DWORD Flags;
};
std::vector<Open>* watched_opens = nullptr;
decltype(&CreateFileA) real_create_file = nullptr;
HANDLE WINAPI WatchedCreateFileA(LPCSTR path, DWORD access, DWORD sharing,
                                 LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                 HANDLE model) {
  if (watched_opens != nullptr) watched_opens->push_back({path, flags});
  return real_create_file(path, access, sharing, security, disposition, flags, model);
}

// A Duskhollow.exe that is a symbolic link goes itself, as DeleteFile takes it: every open of the
// name for its removal takes the link, never the file it names (which would then be deleted, and
// the link left). Wine makes no link, so the opens show it; where the system makes one, the
// files show it too.
TEST_F(WindowsServices, RemoveFileTakesALinkItselfNeverTheFileItNames) {
  const std::string named = dir.WriteFile("real/Duskhollow.exe", "the real game");
  const std::string path = dir.Path("game\\Duskhollow.exe");
  dir.MakeDir("game");
  using CreateSymbolicLinkFunction = BOOLEAN(WINAPI*)(LPCSTR, LPCSTR, DWORD);
  const auto create_link = reinterpret_cast<CreateSymbolicLinkFunction>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "CreateSymbolicLinkA")));
  // Wine 8 says it made the link and makes nothing: only the attributes tell.
  const bool linked = create_link != nullptr && create_link(path.c_str(), named.c_str(), 0) &&
                      GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
                      (GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!linked) dir.WriteFile("game/Duskhollow.exe", "a file in the link's place");

  std::vector<Open> opens;
  {
    KernelImportHook hook("CreateFileA", reinterpret_cast<void*>(&WatchedCreateFileA));
    ASSERT_TRUE(hook.Hooked());
    real_create_file = reinterpret_cast<decltype(&CreateFileA)>(hook.Original());
    watched_opens = &opens;
    EXPECT_TRUE(RemoveFile(path));
    watched_opens = nullptr;
  }
  int of_the_name = 0;
  for (const Open& open : opens) {
    if (open.Path != path) continue;
    ++of_the_name;
    EXPECT_NE(open.Flags & FILE_FLAG_OPEN_REPARSE_POINT, 0u);
  }
  EXPECT_GT(of_the_name, 0);
  EXPECT_EQ(dir.Names("game"), std::vector<std::string>{});
  EXPECT_EQ(dir.ReadFile("real/Duskhollow.exe"), "the real game");
  if (!linked) std::cout << "no symbolic link could be made here: only the opens show it\n";
}

// What a removal may leave in the game folder: nothing after true, the old file under its own
// name after false; never a file under another name.
void ExpectNothingStranded(const TempDir& game, bool removed) {
  if (removed) {
    EXPECT_EQ(game.Names(), std::vector<std::string>{});
  } else {
    EXPECT_EQ(game.Names(), std::vector<std::string>{"Duskhollow.exe"});
    EXPECT_EQ(game.ReadFile("Duskhollow.exe"), "old");
  }
}

// A virus scanner that reacts to the move aside by opening the moved file without delete
// sharing, at the removal's next step: the file must not stay under the other name, neither
// while the scanner holds what it could open nor after it lets go.
TEST_F(WindowsServices, RemoveFileNeverStrandsTheFileWhenAScannerOpensItAside) {
  const std::string path = dir.WriteFile("Duskhollow.exe", "old");
  std::optional<Holder> scanner;
  bool removed = false;
  {
    AsideProbe probe(dir.Path(""), "Duskhollow.exe", [&](const std::string& aside) {
      scanner.emplace(dir.Path(aside), GENERIC_READ, FILE_SHARE_READ);
    });
    removed = RemoveFile(path);
    ASSERT_TRUE(probe.Reacted()) << "the file was never moved aside: the test shows nothing";
  }
  ExpectNothingStranded(dir, removed);
  scanner.reset();
  ExpectNothingStranded(dir, removed);
}

// A removal killed between its steps by remove_file_stopped, right after the file left its name:
// the system closes what the program held, and the file goes.
TEST_F(WindowsServices, RemoveFileEndedHalfwayLeavesNoFileUnderAnotherName) {
  const std::string helper = ThisProgramsFolder() + "remove_file_stopped.exe";
  ASSERT_TRUE(std::filesystem::exists(helper)) << helper;
  dir.WriteFile("Duskhollow.exe", "old");
  std::string commandLine = "\"" + helper + "\" \"" + dir.Path("Duskhollow.exe") + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessA(helper.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                             nullptr, nullptr, &startup, &process));
  const Holder thread(process.hThread), child(process.hProcess);
  ASSERT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  ASSERT_EQ(code, 3u) << "the removal was not ended after the file left its name";
  const std::vector<std::string> names = dir.Names();
  EXPECT_TRUE(names.empty() || names == std::vector<std::string>{"Duskhollow.exe"})
      << ::testing::PrintToString(names);
}

TEST_F(WindowsServices, SetNormalAttributesClearsReadOnlyHiddenAndSystem) {
  const std::string path = dir.WriteFile("Duskhollow.exe", "MZ");
  ASSERT_TRUE(SetFileAttributesA(
      path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  EXPECT_FALSE(RemoveFile(path));  // a read-only file cannot be deleted
  SetNormalAttributes(path);
  EXPECT_EQ(GetFileAttributesA(path.c_str()) &
                (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
            0u);
  {
    TFileStream replaced(path, TFileStream::fmCreate);
    EXPECT_EQ(replaced.Write("new", 3), 3);
  }
  EXPECT_TRUE(RemoveFile(path));
}

// The program at the full path runs, never one found at a prefix of it cut at the space; it gets
// the path alone, unquoted, as its command line, a normal window and the directory given (ending
// in a backslash, as GameDir does) as its working directory.
TEST_F(WindowsServices, StartProgramRunsExactlyThePathGiven) {
  const std::string recorder = ThisProgramsFolder() + "record_launch.exe";
  ASSERT_TRUE(std::filesystem::exists(recorder)) << recorder;
  const std::string game = dir.MakeDir("with space") + "\\game.exe";
  const std::string planted = dir.Path("with.exe");
  ASSERT_TRUE(CopyFileA(recorder.c_str(), game.c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(recorder.c_str(), planted.c_str(), FALSE));

  StartProgram(game, dir.Path("with space") + "\\");

  WaitForEither(dir.Path("with space\\launch.txt"), dir.Path("launch.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("launch.txt"))) << "the planted program ran";
  ASSERT_TRUE(std::filesystem::exists(dir.Path("with space\\launch.txt")))
      << "the program did not run";
  EXPECT_EQ(dir.ReadFile("with space\\launch.txt"),
            game + "\n" + dir.Path("with space") + "\n1\n" + std::to_string(SW_SHOWNORMAL) + "\n");

  // The program has ended once its file can be deleted; the directory can go after it.
  bool removed = false;
  for (int i = 0; i < 200 && !(removed = RemoveFile(game)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(removed);
}

}  // namespace
