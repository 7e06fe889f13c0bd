#include <optional>

#include "patch/patch.h"
#include "patch/patch_messages.h"
#include "patch/virtual_store.h"
#include "patch/worker.h"
#include "payload/payload.h"
#include "services/services.h"

std::string WindowsDir;
std::string GameDir;
TPatchRole PatchRole = TPatchRole::Player;
std::uint32_t PatchExitCode = 0;

namespace {

constexpr char kPointerFile[] = "Duskhollow.dr";
constexpr char kGameExecutable[] = "Duskhollow.exe";
// Its presence marks the Czech edition. Written with '/', which Windows takes as a separator.
constexpr char kEditionMarker[] = "Data/21";

// A directory string ends in exactly one backslash before a name is joined to it.
std::string WithBackslash(std::string directory) {
  if (directory.back() != '\\') directory += '\\';
  return directory;
}

// Finds the installation and tests it; changes nothing. False after the failing test's message.
bool CheckInstallation() {
  // A Windows directory that cannot be had (or is empty) leaves nowhere to look.
  const std::optional<std::string> windows = WindowsDirectory();
  if (!windows || windows->empty()) {
    PatchMessages::ShowError(PatchMessages::MsgNotInstalled);
    return false;
  }
  WindowsDir = WithBackslash(*windows);

  const std::string pointer = WindowsDir + kPointerFile;
  if (!FileExists(pointer)) {
    PatchMessages::ShowError(PatchMessages::MsgNotInstalled);
    return false;
  }
  // Verbatim: no trimming, no change of separators or case.
  GameDir = ReadFileWhole(pointer);
  // The system's file functions end a path at its first NUL: every path joined to such a
  // GameDir would name what stands before it, one file for the executable, the marker and all
  // four targets. It names no installation.
  if (GameDir.empty() || GameDir.find('\0') != std::string::npos) {
    PatchMessages::ShowError(PatchMessages::MsgNotInstalled);
    return false;
  }
  GameDir = WithBackslash(GameDir);

  if (!FileExists(GameDir + kGameExecutable)) {
    PatchMessages::ShowError(PatchMessages::MsgNotInstalled);
    return false;
  }
  if (!FileExists(GameDir + kEditionMarker)) {
    PatchMessages::ShowError(PatchMessages::MsgCzechOnly);
    return false;
  }
  OpenAndClose(GameDir + kEditionMarker);
  return true;
}

// Whether any of the four targets may not be changed for lack of rights. Changes nothing.
bool LacksRights() {
  for (const char* target : TargetFiles) {
    if (ChangeRights(GameDir + target) == TChangeRights::Denied) return true;
  }
  return false;
}

// Removes the old executable and writes the four entries in order, stopping at the first failure.
// Nothing is backed up or undone.
bool ApplyPatch() {
  const std::string executable = GameDir + kGameExecutable;
  SetNormalAttributes(executable);
  if (!RemoveFile(executable)) return false;
  for (int index = 0; index < container::kEntryCount; ++index) {
    if (!ExtractPayloadEntry(index, GameDir + TargetFiles[index])) return false;
  }
  return true;
}

// As the person at the desktop, without administrator rights, whoever this process runs as: a
// start with rights, by the player's own account or by another's password, would otherwise give
// the game another profile and rights it never needs. Where that cannot be had, as this process.
void StartGame() {
  // In its own folder: never the installer's working directory, a Downloads folder.
  const std::string executable = GameDir + kGameExecutable;
  if (ProcessElevated() && StartProgramAsDesktopUser(executable, GameDir)) return;
  StartProgram(executable, GameDir);
}

// The player's start where the game's files need administrator rights: the worker does the run
// with them, and this process, as the player, does what follows it. The worker shows its own
// dialogs; this one shows a message only where the worker could not.
void PatchThroughWorker() {
  const TElevatedRun run = RunElevated(worker::kArgument);
  if (run.Result != TElevatedRun::Ended) {  // prompt declined, or no start at all
    PatchMessages::ShowError(PatchMessages::MsgApplyFailed);
    return;
  }
  switch (run.ExitCode) {
    // The worker removed every account's copies it could; the player's own LOCALAPPDATA may
    // lie elsewhere than the profile's.
    case worker::kPatchedStartGame:
      RemoveVirtualCopies(TCopiesOf::Player);
      StartGame();
      return;
    case worker::kPatchedNoStart:
      RemoveVirtualCopies(TCopiesOf::Player);
      return;
    case worker::kStoppedWithItsMessage:
      return;
    default:  // crashed or killed: how far it got is not known
      PatchMessages::ShowError(PatchMessages::MsgApplyFailed);
  }
}

}  // namespace

void RunPatch() {
  // Until it gets further, a worker has stopped with what it showed (an error box included).
  if (PatchRole == TPatchRole::Worker) PatchExitCode = worker::kStoppedWithItsMessage;
  if (!CheckInstallation()) return;
  // A stub carries no payload: all four records are checked before anything is changed.
  if (!PayloadIntact()) {
    PatchMessages::ShowError(PatchMessages::MsgDataError);
    return;
  }
  if (LacksRights()) {
    // The worker, or an elevated start, has all the rights it will get.
    if (PatchRole == TPatchRole::Worker || ProcessElevated()) {
      PatchMessages::ShowError(PatchMessages::MsgApplyFailed);
    } else {
      PatchThroughWorker();
    }
    return;
  }
  if (!ApplyPatch()) {
    PatchMessages::ShowError(PatchMessages::MsgApplyFailed);
    return;
  }
  // Written with administrator rights, the patch is the same for every account: each one's
  // copies go. Without them, only the player's own may.
  const bool with_rights = PatchRole == TPatchRole::Worker || ProcessElevated();
  RemoveVirtualCopies(with_rights ? TCopiesOf::EveryAccount : TCopiesOf::Player);
  if (PatchRole == TPatchRole::Worker) {
    // The game is started by the player's start, as the player.
    PatchExitCode = PatchMessages::AskYes(PatchMessages::MsgAppliedRunGame)
                        ? worker::kPatchedStartGame
                        : worker::kPatchedNoStart;
    return;
  }
  if (PatchMessages::AskYes(PatchMessages::MsgAppliedRunGame)) StartGame();
}
