#include "patch/virtual_store.h"

#include <optional>

#include "patch/patch.h"
#include "services/services.h"

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The game's folder as it lies below the VirtualStore: without its drive ("X:\..." gives
// "\..."), or as it is for a path from the root of the current drive. Nothing for a network path
// or a relative one, which are never virtualised.
std::optional<std::string> WithoutDrive(const std::string& game_dir) {
  if (game_dir.size() > 2 && game_dir[1] == ':' && IsSeparator(game_dir[2])) {
    return game_dir.substr(2);
  }
  if (game_dir.size() > 1 && IsSeparator(game_dir[0]) && !IsSeparator(game_dir[1])) {
    return game_dir;
  }
  return std::nullopt;
}

// `name` in `folder` (not empty), whether or not the folder ends in a separator.
std::string InFolder(const std::string& folder, const char* name) {
  return folder + (IsSeparator(folder.back()) ? "" : "\\") + name;
}

}  // namespace

std::vector<std::string> VirtualCopies(const std::string& game_dir) {
  const std::optional<std::string> below = WithoutDrive(game_dir);
  if (!below) return {};
  std::vector<std::string> copies;
  for (const char* target : TargetFiles) copies.push_back(below->substr(1) + target);
  return copies;
}

void RemoveVirtualCopies(TCopiesOf whose) {
  std::vector<std::string> local_folders{LocalAppDataDirectory()};
  if (whose == TCopiesOf::EveryAccount) {
    for (const std::string& profile : ProfileDirectories()) {
      // A profile's local application data folder, where Windows puts it.
      if (!profile.empty()) local_folders.push_back(InFolder(profile, "AppData\\Local"));
    }
  }
  // The game's folder may be named in letters of the ANSI code page that a profile's lack.
  const std::vector<std::string> copies = VirtualCopies(AnyLettersPath(GameDir));
  for (const std::string& local : local_folders) {
    // None where there is no such folder (Windows XP).
    if (local.empty()) continue;
    const std::string store = InFolder(local, "VirtualStore");
    // Only a file: a copy is never a folder, and the results change nothing of the run.
    for (const std::string& copy : copies) RemoveFileBelow(store, copy);
  }
}
