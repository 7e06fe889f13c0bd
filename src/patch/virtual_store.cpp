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

}  // namespace

std::vector<std::string> VirtualCopies(const std::string& local_app_data,
                                       const std::string& game_dir) {
  const std::optional<std::string> below = WithoutDrive(game_dir);
  if (local_app_data.empty() || !below) return {};
  std::string store = local_app_data;
  if (!IsSeparator(store.back())) store += '\\';
  store += "VirtualStore";
  std::vector<std::string> copies;
  for (const char* target : TargetFiles) copies.push_back(store + *below + target);
  return copies;
}

void RemoveVirtualCopies() {
  for (const std::string& copy : VirtualCopies(LocalAppDataDirectory(), GameDir)) {
    // Only a file: a copy is never a folder, and the results change nothing of the run.
    if (!FileExists(copy)) continue;
    SetNormalAttributes(copy);
    RemoveFile(copy);
  }
}
