// Rights asked for only when needed: the decision before the first change, the worker that does
// the run with administrator rights, what the player's start does with its outcome, and the
// player's virtualised copies of the targets. On the host the rights and the start with them are
// scripted (services/host.h); a worker is the same run in the worker's role.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "patch/patch.h"
#include "patch/patch_messages.h"
#include "patch/virtual_store.h"
#include "patch/worker.h"
#include "services/host.h"
#include "services/services.h"
#include "support/dialog_script.h"
#include "support/installation.h"
#include "support/launches.h"
#include "support/platform.h"
#include "support/test_form.h"

namespace {

using namespace PatchMessages;

std::array<formwriter::Bytes, 4> Entries() {
  return {GameProgram(), AsBytes("new tutorial"), AsBytes("new 25"), AsBytes("new Game.ini")};
}

const char* const kTargets[] = {"Duskhollow.exe", "Data/tutorial", "Data/25", "Game.ini"};
// A launch takes well under this on the host.
constexpr double kLaunchSeconds = 1.5;

// A stub's directory: every Size -1.
formwriter::Bytes StubResource() {
  formwriter::Bytes block = formwriter::BuildPixelBlock(Entries());
  for (int i = 0; i < 4; ++i) {
    for (int b = 0; b < 4; ++b) block[8 * i + 4 + b] = 0xFF;
  }
  return formwriter::BuildStoredForm(
      formwriter::BuildPictureData("TBitmap", formwriter::BuildBitmapFile(block)));
}

class ElevationTest : public ::testing::Test {
 protected:
  ElevationTest() : form_(Entries()) {
    hostservices::Reset();
    PatchRole = TPatchRole::Player;
    setenv("LOCALAPPDATA", store_.Path("Local").c_str(), 1);
    install_.InstallGame();
    install_.PointToGame();
  }
  ~ElevationTest() override {
    hostservices::Reset();
    PatchRole = TPatchRole::Player;
    unsetenv("LOCALAPPDATA");
  }

  // Program Files as Windows has it: only an elevated process may change the game's files.
  void GameNeedsRights() const { hostservices::DenyChangesBelow(install_.GameDirectory()); }
  // Not even an elevated process may.
  void GameMayNotBeChanged() const {
    hostservices::DenyChangesBelow(install_.GameDirectory(), true);
  }

  // How a start with rights ends.
  enum Worker { Runs, Declined, NotStarted, Crashes };
  TElevatedRun Start(Worker worker) {
    switch (worker) {
      case Runs:
        return RunWorker();
      case Declined:
        return {TElevatedRun::Declined, 0};
      case NotStarted:
        return {TElevatedRun::NotStarted, 0};
      case Crashes:
        return {TElevatedRun::Ended, 0xC0000005};
    }
    return {};
  }

  // The worker: this same run, in its role, elevated. It must start no game: a launch of its
  // own would be in the log before it ends.
  TElevatedRun RunWorker() {
    hostservices::SetElevated(true);
    PatchRole = TPatchRole::Worker;
    RunPatch();
    const std::uint32_t exit_code = PatchExitCode;
    worker_launches_ = WaitForLaunches(LaunchLog(), 1, kLaunchSeconds).size();
    worker_left_copies_ = std::filesystem::exists(CopyPath("Game.ini"));
    PatchRole = TPatchRole::Player;
    hostservices::SetElevated(false);
    return {TElevatedRun::Ended, exit_code};
  }

  std::string LaunchLog() const { return install_.Path("launched.txt"); }
  std::string CopyPath(const std::string& target) const {
    return store_.Path("Local/VirtualStore" + install_.GameDirectory() + "/" + target);
  }
  void PlantCopies() const {
    for (const char* target : kTargets) {
      store_.WriteFile("Local/VirtualStore" + install_.GameDirectory() + "/" + target, "stale");
    }
  }
  bool AnyCopyLeft() const {
    for (const char* target : kTargets) {
      if (std::filesystem::exists(CopyPath(target))) return true;
    }
    return false;
  }
  void ExpectPatched() const {
    const auto entries = Entries();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(install_.Read(kTargets[i]), AsString(entries[i])) << i;
  }
  static std::vector<std::string> Texts(const DialogScript& script) {
    std::vector<std::string> texts;
    for (const ShownDialog& shown : script.Shown()) texts.push_back(shown.Text);
    return texts;
  }

  TempDir store_;  // the player's local application data
  TestInstallation install_;
  TestForm form_;
  std::size_t worker_launches_ = 0;
  bool worker_left_copies_ = false;
};

TEST_F(ElevationTest, FilesThatMayBeChangedNeedNoWorker) {
  PlantCopies();
  DialogScript script({Click("&Yes")});
  RunPatch();
  EXPECT_EQ(Texts(script), std::vector<std::string>{MsgAppliedRunGame});
  EXPECT_EQ(hostservices::ElevatedStarts(), 0);
  ExpectPatched();
  EXPECT_FALSE(AnyCopyLeft());
  const auto launches = WaitForLaunches(LaunchLog(), 1, kLaunchSeconds);
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].Directory, install_.GameDirectory());
}

// The worker's outcome as the player's start sees it: which dialogs the player saw (one set, the
// worker's or the player's start's, never both), and what the player's start did after it.
TEST_F(ElevationTest, WorkerOutcomes) {
  const struct {
    const char* name;
    Worker worker;
    std::vector<DialogAnswer> answers;
    bool hold_data_25;  // another program holds Data\25 open: the worker fails there
    std::vector<std::string> dialogs;
    bool patched;
    std::size_t launches;
    bool copies_removed;
  } cases[] = {
      {"Yes: the player's start starts the game",
       Runs,
       {Click("&Yes")},
       false,
       {MsgAppliedRunGame},
       true,
       1,
       true},
      {"No: no game", Runs, {Click("&No")}, false, {MsgAppliedRunGame}, true, 0, true},
      {"the worker fails and says so, once",
       Runs,
       {Click("OK")},
       true,
       {MsgApplyFailed},
       false,
       0,
       false},
      {"the prompt declined", Declined, {Click("OK")}, false, {MsgApplyFailed}, false, 0, false},
      {"no worker could be started",
       NotStarted,
       {Click("OK")},
       false,
       {MsgApplyFailed},
       false,
       0,
       false},
      {"the worker crashed", Crashes, {Click("OK")}, false, {MsgApplyFailed}, false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    install_.InstallGame();  // the old files again
    std::filesystem::remove(LaunchLog());
    worker_launches_ = 0;  // what this case's worker, if any, does
    worker_left_copies_ = false;
    hostservices::Reset();
    GameNeedsRights();
    PlantCopies();
    std::string argument;
    hostservices::SetElevatedStart([&](const hostservices::TElevatedStart& start) -> TElevatedRun {
      argument = start.Argument;
      return Start(c.worker);
    });
    std::optional<TFileStream> held;
    if (c.hold_data_25) held.emplace(install_.Path("Data/25"), TFileStream::fmOpenRead);
    const auto before = install_.Snapshot();
    DialogScript script(c.answers);

    RunPatch();

    held.reset();
    EXPECT_EQ(hostservices::ElevatedStarts(), 1);
    EXPECT_EQ(argument, worker::kArgument);
    EXPECT_EQ(Texts(script), c.dialogs);
    if (c.patched) {
      ExpectPatched();
    } else if (c.worker != Runs) {
      EXPECT_EQ(install_.Snapshot(), before);  // the player's start changed nothing
    }
    EXPECT_EQ(worker_launches_, 0u);  // whatever the answer, the worker started no game
    EXPECT_TRUE(!c.copies_removed || worker_left_copies_);  // removed by the player's start
    EXPECT_EQ(AnyCopyLeft(), !c.copies_removed);
    const auto launches = WaitForLaunches(LaunchLog(), c.launches + 1, kLaunchSeconds);
    ASSERT_EQ(launches.size(), c.launches);
    if (c.launches) {
      EXPECT_EQ(launches[0].CommandLine, install_.Path("Duskhollow.exe"));
      EXPECT_EQ(launches[0].Directory, install_.GameDirectory());
    }
  }
}

// The elevated process runs in a logon session of its own, without the player's mapped drives:
// a program on the network starts its worker from a copy in the player's temporary folder, which
// is gone afterwards however the start ended. A local program starts it from where it is.
TEST_F(ElevationTest, ProgramOnTheNetworkStartsTheWorkerFromALocalCopy) {
  const struct {
    const char* name;
    std::string program;  // as Windows names it
    bool temporary_folder;
    Worker worker;
    bool from_copy;
    std::vector<std::string> dialogs;
  } cases[] = {
      {"a mapped drive, the worker patches",
       "H:\\Downloads\\Oprava.exe",
       true,
       Runs,
       true,
       {MsgAppliedRunGame}},
      {"a mapped drive in lower case, the prompt declined",
       "h:/Oprava.exe",
       true,
       Declined,
       true,
       {MsgApplyFailed}},
      {"a UNC path, the worker crashes",
       "\\\\server\\hry\\Oprava.exe",
       true,
       Crashes,
       true,
       {MsgApplyFailed}},
      {"a UNC path in its long form",
       "\\\\?\\UNC\\server\\hry\\Oprava.exe",
       true,
       Runs,
       true,
       {MsgAppliedRunGame}},
      {"a mapped drive in its long form",
       "\\\\?\\H:\\Oprava.exe",
       true,
       Runs,
       true,
       {MsgAppliedRunGame}},
      {"a local drive",
       "C:\\Users\\Hr\xC3\xA1\xC4\x8D\\Downloads\\Oprava.exe",
       true,
       Runs,
       false,
       {MsgAppliedRunGame}},
      {"a local drive in its long form",
       "\\\\?\\C:\\Downloads\\Oprava.exe",
       true,
       Crashes,
       false,
       {MsgApplyFailed}},
      {"a mapped drive, no temporary folder to copy to",
       "H:\\Oprava.exe",
       false,
       Runs,
       false,
       {MsgAppliedRunGame}},
  };
  TempDir downloads;  // where the program's bytes are on the host
  const std::string program_bytes = "MZ the installer";
  const std::string bytes_at = downloads.WriteFile("Oprava.exe", program_bytes);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    install_.InstallGame();
    hostservices::Reset();
    GameNeedsRights();
    hostservices::SetNetworkDrives("HN");
    hostservices::SetProgramFile(c.program, bytes_at);
    const TempDir temporary;  // the player's temporary folder
    setenv("TMP", temporary.Path(c.temporary_folder ? "" : "missing").c_str(), 1);
    hostservices::TElevatedStart asked;
    std::string started_bytes;  // what the started file held at the start
    hostservices::SetElevatedStart([&](const hostservices::TElevatedStart& start) -> TElevatedRun {
      asked = start;
      std::error_code error;
      if (std::filesystem::exists(start.Program, error)) {
        std::ifstream in(start.Program, std::ios::binary);
        started_bytes.assign(std::istreambuf_iterator<char>(in), {});
      }
      return Start(c.worker);
    });
    DialogScript script({Click(c.worker == Runs ? "&No" : "OK")});

    RunPatch();

    unsetenv("TMP");
    EXPECT_EQ(Texts(script), c.dialogs);
    EXPECT_EQ(hostservices::ElevatedStarts(), 1);
    EXPECT_EQ(asked.Argument, worker::kArgument);
    if (c.from_copy) {
      const std::filesystem::path copy(asked.Program);
      EXPECT_EQ(copy.parent_path().parent_path(), temporary.Root()) << asked.Program;
      EXPECT_EQ(copy.filename(), "Oprava.exe");
      EXPECT_EQ(started_bytes, program_bytes);
      EXPECT_EQ(asked.Directory, copy.parent_path().string() + "/");
    } else {
      EXPECT_EQ(asked.Program, c.program);
      EXPECT_EQ(asked.Directory, "");
    }
    // Nothing is left in the player's temporary folder.
    EXPECT_EQ(temporary.Names(), std::vector<std::string>{});
  }
}

// Already elevated, or the worker itself: no (further) worker, and nothing changed.
TEST_F(ElevationTest, DeniedWithRightsAlreadyHeldFailsBeforeAnyChange) {
  const struct {
    const char* name;
    TPatchRole role;
    bool elevated;
  } cases[] = {
      {"an elevated player's start", TPatchRole::Player, true},
      {"the worker", TPatchRole::Worker, true},
      {"the worker, where it could not tell its elevation", TPatchRole::Worker, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hostservices::Reset();
    hostservices::SetElevated(c.elevated);
    GameMayNotBeChanged();
    PatchRole = c.role;
    const auto before = install_.Snapshot();
    DialogScript script({Click("OK")});
    RunPatch();
    EXPECT_EQ(Texts(script), std::vector<std::string>{MsgApplyFailed});
    EXPECT_EQ(hostservices::ElevatedStarts(), 0);
    EXPECT_EQ(install_.Snapshot(), before);
    if (c.role == TPatchRole::Worker) {
      EXPECT_EQ(PatchExitCode, worker::kStoppedWithItsMessage);
    }
  }
}

TEST_F(ElevationTest, WorkerTellsItsOutcomeAndStartsNoGame) {
  const struct {
    DialogAnswer answer;
    std::uint32_t exit_code;
  } cases[] = {
      {Click("&Yes"), worker::kPatchedStartGame},
      {Click("&No"), worker::kPatchedNoStart},
      {Escape(), worker::kPatchedNoStart},
      {CloseBox(), worker::kPatchedNoStart},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exit_code);
    PatchRole = TPatchRole::Worker;
    hostservices::SetElevated(true);
    PlantCopies();
    DialogScript script({c.answer});
    RunPatch();
    EXPECT_EQ(Texts(script), std::vector<std::string>{MsgAppliedRunGame});
    EXPECT_EQ(PatchExitCode, c.exit_code);
    ExpectPatched();
    // The copies are the player's, left to the player's start.
    EXPECT_TRUE(std::filesystem::exists(CopyPath("Game.ini")));
    EXPECT_TRUE(WaitForLaunches(LaunchLog(), 1, kLaunchSeconds).empty());
  }
}

// Every way a worker stops early tells the player's start that it showed why.
TEST_F(ElevationTest, WorkerThatStopsSaysItShowedWhy) {
  PatchRole = TPatchRole::Worker;
  std::filesystem::remove(install_.PointerPath());
  DialogScript script({Click("OK")});
  RunPatch();
  EXPECT_EQ(Texts(script), std::vector<std::string>{MsgNotInstalled});
  EXPECT_EQ(PatchExitCode, worker::kStoppedWithItsMessage);
}

// A file held by another program is no lack of rights: the run as it always was.
TEST_F(ElevationTest, FileInUseIsNoReasonForAWorker) {
  const auto before = install_.Snapshot();
  {
    TFileStream running_game(install_.Path("Duskhollow.exe"), TFileStream::fmOpenRead);
    DialogScript script({Click("OK")});
    RunPatch();
    EXPECT_EQ(Texts(script), std::vector<std::string>{MsgApplyFailed});
  }
  EXPECT_EQ(hostservices::ElevatedStarts(), 0);
  EXPECT_EQ(install_.Read("Duskhollow.exe"), "old Duskhollow.exe");
}

// A stub: its directory is checked before anything else changes, rights or not.
TEST_F(ElevationTest, BrokenDirectoryShowsTheDataErrorAndChangesNothing) {
  const struct {
    const char* name;
    int record;
    std::int32_t offset;
    std::int32_t size;
    bool needs_rights;
  } cases[] = {
      {"every Size -1 (a stub)", -1, 0, -1, false},
      {"record 2 past the entry area", 2, container::kEntryAreaBytes, 1, false},
      {"record 3 with a negative Offset, rights lacking", 3, -5, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const formwriter::Bytes resource =
        c.record < 0 ? StubResource() : ResourceWithRecord(Entries(), c.record, c.offset, c.size);
    TestForm stub(resource);
    hostservices::Reset();
    if (c.needs_rights) GameNeedsRights();
    const auto before = install_.Snapshot();
    DialogScript script({Click("OK")});
    RunPatch();
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text, MsgDataError);
    EXPECT_EQ(script.Shown()[0].Caption, "Error");
    EXPECT_EQ(hostservices::ElevatedStarts(), 0);
    EXPECT_EQ(install_.Snapshot(), before);
  }
}

TEST_F(ElevationTest, ACopyThatCannotBeRemovedLeavesTheOutcomeAsItIs) {
  PlantCopies();
  {
    TFileStream held(CopyPath("Game.ini"), TFileStream::fmOpenRead);
    DialogScript script({Click("&Yes")});
    RunPatch();
    EXPECT_EQ(Texts(script), std::vector<std::string>{MsgAppliedRunGame});
  }
  EXPECT_TRUE(std::filesystem::exists(CopyPath("Game.ini")));
  EXPECT_FALSE(std::filesystem::exists(CopyPath("Data/25")));
  EXPECT_EQ(WaitForLaunches(LaunchLog(), 1, kLaunchSeconds).size(), 1u);
}

TEST_F(ElevationTest, OnlyTheFourCopiesOfThisGameAreRemoved) {
  PlantCopies();
  const std::string save = "Local/VirtualStore" + install_.GameDirectory() + "/Data/save.dat";
  const std::string other = "Local/VirtualStore" + install_.GameDirectory() + "2/Game.ini";
  store_.WriteFile(save, "the player's save");
  store_.WriteFile(other, "another game");
  DialogScript script({Click("&No")});
  RunPatch();
  EXPECT_FALSE(AnyCopyLeft());
  EXPECT_EQ(store_.ReadFile(save), "the player's save");
  EXPECT_EQ(store_.ReadFile(other), "another game");
}

TEST(VirtualCopiesTest, WhereTheCopiesLie) {
  const std::string local = "C:\\Users\\Hráč\\AppData\\Local";
  const std::string store = local + "\\VirtualStore";
  const struct {
    const char* name;
    std::string local_app_data;
    std::string game_dir;
    std::vector<std::string> copies;
  } cases[] = {
      {"under Program Files (x86)",
       local,
       "C:\\Program Files (x86)\\Duskhollow\\",
       {store + "\\Program Files (x86)\\Duskhollow\\Duskhollow.exe",
        store + "\\Program Files (x86)\\Duskhollow\\Data\\tutorial",
        store + "\\Program Files (x86)\\Duskhollow\\Data\\25",
        store + "\\Program Files (x86)\\Duskhollow\\Game.ini"}},
      {"another drive, forward slashes, a folder ending in a separator",
       local + "\\",
       "D:/Hry/Duskhollow\\",
       {store + "/Hry/Duskhollow\\Duskhollow.exe", store + "/Hry/Duskhollow\\Data\\tutorial",
        store + "/Hry/Duskhollow\\Data\\25", store + "/Hry/Duskhollow\\Game.ini"}},
      {"the root of the current drive",
       local,
       "\\Games\\D\\",
       {store + "\\Games\\D\\Duskhollow.exe", store + "\\Games\\D\\Data\\tutorial",
        store + "\\Games\\D\\Data\\25", store + "\\Games\\D\\Game.ini"}},
      {"a network path is never virtualised", local, "\\\\server\\hry\\Duskhollow\\", {}},
      {"a relative path", local, "Duskhollow\\", {}},
      {"a drive without a separator", local, "C:Duskhollow\\", {}},
      {"no local application data (Windows XP)", "", "C:\\Program Files\\Duskhollow\\", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VirtualCopies(c.local_app_data, c.game_dir), c.copies);
  }
}

}  // namespace
