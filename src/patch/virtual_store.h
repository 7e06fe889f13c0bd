// The player's virtualised copies of the targets. Windows redirects the writes of a program
// without rights under Program Files into the player's VirtualStore and from then on lets that
// program read the copy in place of the real file: a stale copy would hide the patch.
#pragma once

#include <string>
#include <vector>

// Where the copies of the four targets would lie for a game in `game_dir` (ending in a
// backslash): `local_app_data`\VirtualStore + `game_dir` without its drive + target. None for a
// game on a network path or a relative one, or where there is no local application data folder.
std::vector<std::string> VirtualCopies(const std::string& local_app_data,
                                       const std::string& game_dir);

// Removes the player's copies of the four targets of GameDir, if there are any. Touches nothing
// else; a copy that cannot be removed is left.
void RemoveVirtualCopies();
