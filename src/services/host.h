// Controls of the host's rights services, for tests: the host cannot prompt for rights or
// elevate, so what Windows would answer is set here.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "services/services.h"

namespace hostservices {

// Back to a fresh process: not elevated, rights as the file system gives them, a start with
// rights that cannot be made (NotStarted), the running program as this program, no network or
// SUBST drive, running as the account "player", no desktop shell to be had, no profile listed,
// no program started.
void Reset();

void SetElevated(bool elevated);
// Changes below `folder` (a path prefix, either separator) are refused for lack of rights to a
// process that is not elevated, as under Program Files; with `even_elevated`, to any process.
void DenyChangesBelow(const std::string& folder, bool even_elevated = false);
// What a start with rights was asked for: the program, its one argument, and its working
// directory (empty: the one the system gives).
struct TElevatedStart {
  std::string Program;
  std::string Argument;
  std::string Directory;
};
// What a start with rights does: it gets what was asked for and gives how the start ended.
void SetElevatedStart(std::function<TElevatedRun(const TElevatedStart& start)> start);
// How many starts with rights were asked for since Reset.
int ElevatedStarts();

// This program's executable as Windows names it (say "H:\Downloads\Oprava.exe"), whose bytes
// are at `file` on the host. Unset, it is the running program, by its host path.
void SetProgramFile(const std::string& name, const std::string& file);
// The drives whose letters `letters` holds are network drives; no other drive is.
void SetNetworkDrives(const std::string& letters);
// The drives whose letters `letters` holds are folders that SUBST made drives.
void SetSubstDrives(const std::string& letters);

// Accounts. This process runs as `account`; its local application data folder is the one that
// LOCALAPPDATA names.
void SetAccount(const std::string& account);
// The account of the person at the desktop, whose desktop shell runs without administrator
// rights; empty: no shell to be had (Windows XP, no shell, refused).
void SetDesktopUser(const std::string& account);
// The profile folders that Windows lists.
void SetProfiles(const std::vector<std::string>& folders);

// A program started since Reset: what, where, as whom, and whether with administrator rights.
// Each is also started on the host, as the system would.
struct TProgramStart {
  std::string Program;
  std::string Directory;
  std::string Account;
  bool Elevated;
};
std::vector<TProgramStart> ProgramStarts();

}  // namespace hostservices
