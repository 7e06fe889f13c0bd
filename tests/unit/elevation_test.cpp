// Rights asked for only when needed: the decision before the first change, the worker that does
// the run with administrator rights, what the player's start does with its outcome, every
// account's virtualised copies of the targets, and as whom the game starts. On the host the
// rights, the accounts, the desktop shell and the starts are scripted (services/host.h); a worker
// is the same run in the worker's role.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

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
    EXPECT_TRUE(!c.copies_removed || !worker_left_copies_);  // removed by the worker itself
    EXPECT_EQ(AnyCopyLeft(), !c.copies_removed);
    const auto launches = WaitForLaunches(LaunchLog(), c.launches + 1, kLaunchSeconds);
    ASSERT_EQ(launches.size(), c.launches);
    if (c.launches) {
      EXPECT_EQ(launches[0].CommandLine, install_.Path("Duskhollow.exe"));
      EXPECT_EQ(launches[0].Directory, install_.GameDirectory());
    }
  }
}

// However the program got its rights, the game runs as the person at the desktop, without them;
// and a run that wrote with them removes every listed profile's copies, where a run without them
// may remove only its own account's. Three accounts are listed: the player at the desktop, an
// administrator, and one whose folder is named in letters of no single ANSI code page.
TEST_F(ElevationTest, HowTheRightsCameDecidesWhoseCopiesGoAndWhoPlays) {
  enum Rights { NoneNeeded, Worker, AtStart };
  const struct {
    const char* name;
    Rights rights;
    std::string account;       // who the program, or its worker, runs as
    std::string desktop_user;  // empty: no desktop shell to be had
    std::set<std::string> removed;
    std::string started_as;
    bool started_elevated;
  } cases[] = {
      {"none needed", NoneNeeded, "hrac", "hrac", {"hrac"}, "hrac", false},
      {"its worker, the same account",
       Worker,
       "hrac",
       "hrac",
       {"hrac", "admin", "Ji\xC5\x99\xC3\xAD"},
       "hrac",
       false},
      {"its worker, another account's password",
       Worker,
       "admin",
       "hrac",
       {"hrac", "admin", "Ji\xC5\x99\xC3\xAD"},
       "hrac",
       false},
      {"at its start, the same account",
       AtStart,
       "hrac",
       "hrac",
       {"hrac", "admin", "Ji\xC5\x99\xC3\xAD"},
       "hrac",
       false},
      {"at its start, another account's password",
       AtStart,
       "admin",
       "hrac",
       {"hrac", "admin", "Ji\xC5\x99\xC3\xAD"},
       "hrac",
       false},
      {"at its start, no desktop shell to be had",
       AtStart,
       "admin",
       "",
       {"hrac", "admin", "Ji\xC5\x99\xC3\xAD"},
       "admin",
       true},
  };
  const std::vector<std::string> accounts = {"hrac", "admin", "Ji\xC5\x99\xC3\xAD"};
  const TempDir users;
  const auto local_app_data = [&users](const std::string& account) {
    return users.Path(account + "/AppData/Local");
  };
  const auto copy = [this](const std::string& account, const std::string& name) {
    return account + "/AppData/Local/VirtualStore" + install_.GameDirectory() + "/" + name;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    install_.InstallGame();
    std::filesystem::remove(LaunchLog());
    hostservices::Reset();
    std::vector<std::string> profiles;
    for (const std::string& account : accounts) {
      profiles.push_back(users.Path(account));
      for (const char* name : {"Game.ini", "Data/25", "Data/save.dat"}) {
        users.WriteFile(copy(account, name), "stale");
      }
    }
    hostservices::SetProfiles(profiles);
    hostservices::SetDesktopUser(c.desktop_user);
    // The player's start runs as the player; a start with rights from the beginning, as whoever
    // gave them, with that account's environment.
    const std::string first = c.rights == AtStart ? c.account : "hrac";
    hostservices::SetAccount(first);
    setenv("LOCALAPPDATA", local_app_data(first).c_str(), 1);
    hostservices::SetElevated(c.rights == AtStart);
    if (c.rights == Worker) {
      GameNeedsRights();
      hostservices::SetElevatedStart([&](const hostservices::TElevatedStart&) {
        hostservices::SetAccount(c.account);
        setenv("LOCALAPPDATA", local_app_data(c.account).c_str(), 1);
        const TElevatedRun run = RunWorker();
        hostservices::SetAccount("hrac");
        setenv("LOCALAPPDATA", local_app_data("hrac").c_str(), 1);
        return run;
      });
    }
    DialogScript script({Click("&Yes")});

    RunPatch();

    EXPECT_EQ(Texts(script), std::vector<std::string>{MsgAppliedRunGame});
    ExpectPatched();
    for (const std::string& account : accounts) {
      SCOPED_TRACE(account);
      const bool removed = c.removed.count(account) != 0;
      EXPECT_EQ(std::filesystem::exists(users.Path(copy(account, "Game.ini"))), !removed);
      EXPECT_EQ(std::filesystem::exists(users.Path(copy(account, "Data/25"))), !removed);
      EXPECT_EQ(users.ReadFile(copy(account, "Data/save.dat")), "stale");
    }
    const auto starts = hostservices::ProgramStarts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].Account, c.started_as);
    EXPECT_EQ(starts[0].Elevated, c.started_elevated);
    // The same start as ever: the game's path alone, in its own folder.
    const auto launches = WaitForLaunches(LaunchLog(), 1, kLaunchSeconds);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].CommandLine, install_.Path("Duskhollow.exe"));
    EXPECT_EQ(launches[0].Directory, install_.GameDirectory());
  }
}

// A copy is removed only where it lies in a VirtualStore: a link that an account put on the way
// leads the removal nowhere, and a link in a copy's place goes itself, never the file it names.
TEST_F(ElevationTest, LinksInAVirtualStoreLeadNowhereElse) {
  const TempDir users;
  const TempDir elsewhere;
  elsewhere.WriteFile("Game.ini", "another program's settings");
  elsewhere.WriteFile("Data/25", "another program's data");
  const std::string named = elsewhere.WriteFile("named.ini", "a file a link names");
  // One account's copies of this game lie in a folder linked to another; the other's copy of
  // Game.ini is a link.
  const std::string linked_store =
      users.MakeDir("linked/AppData/Local/VirtualStore" + install_.GameDirectory());
  std::filesystem::remove(linked_store);
  std::filesystem::create_directory_symlink(elsewhere.Root(), linked_store);
  const std::string link_copy =
      users.Path("link/AppData/Local/VirtualStore" + install_.GameDirectory() + "/Game.ini");
  users.MakeDir("link/AppData/Local/VirtualStore" + install_.GameDirectory());
  std::filesystem::create_symlink(named, link_copy);
  hostservices::SetProfiles({users.Path("linked"), users.Path("link")});
  hostservices::SetElevated(true);
  DialogScript script({Click("&No")});

  RunPatch();

  EXPECT_EQ(elsewhere.ReadFile("Game.ini"), "another program's settings");
  EXPECT_EQ(elsewhere.ReadFile("Data/25"), "another program's data");
  EXPECT_FALSE(std::filesystem::is_symlink(link_copy));
  EXPECT_EQ(elsewhere.ReadFile("named.ini"), "a file a link names");
}

// The elevated process runs in a logon session of its own, without the player's mapped or SUBST
// drives: a program on the network or on a SUBST drive starts its worker from a copy in the
// player's temporary folder, which is gone afterwards however the start ended. A local program
// starts it from where it is.
TEST_F(ElevationTest, ProgramOnTheNetworkOrASubstDriveStartsTheWorkerFromALocalCopy) {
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
      {"a SUBST drive, the worker patches",
       "S:\\Hry\\Oprava.exe",
       true,
       Runs,
       true,
       {MsgAppliedRunGame}},
      {"a SUBST drive in its long form, the prompt declined",
       "\\\\?\\s:\\Oprava.exe",
       true,
       Declined,
       true,
       {MsgApplyFailed}},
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
    hostservices::SetSubstDrives("S");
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
    // Written with administrator rights: the worker removes the copies itself.
    EXPECT_FALSE(AnyCopyLeft());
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

TEST(VirtualCopiesTest, WhereTheCopiesLieBelowAVirtualStore) {
  const struct {
    const char* name;
    std::string game_dir;
    std::vector<std::string> copies;
  } cases[] = {
      {"under Program Files (x86)",
       "C:\\Program Files (x86)\\Duskhollow\\",
       {"Program Files (x86)\\Duskhollow\\Duskhollow.exe",
        "Program Files (x86)\\Duskhollow\\Data\\tutorial",
        "Program Files (x86)\\Duskhollow\\Data\\25", "Program Files (x86)\\Duskhollow\\Game.ini"}},
      {"another drive, forward slashes",
       "D:/Hry/Duskhollow\\",
       {"Hry/Duskhollow\\Duskhollow.exe", "Hry/Duskhollow\\Data\\tutorial",
        "Hry/Duskhollow\\Data\\25", "Hry/Duskhollow\\Game.ini"}},
      {"the root of the current drive",
       "\\Games\\D\\",
       {"Games\\D\\Duskhollow.exe", "Games\\D\\Data\\tutorial", "Games\\D\\Data\\25",
        "Games\\D\\Game.ini"}},
      {"a network path is never virtualised", "\\\\server\\hry\\Duskhollow\\", {}},
      {"a relative path", "Duskhollow\\", {}},
      {"a drive without a separator", "C:Duskhollow\\", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VirtualCopies(c.game_dir), c.copies);
  }
}

}  // namespace
