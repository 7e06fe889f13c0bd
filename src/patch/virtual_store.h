// The virtualised copies of the targets. Windows redirects the writes of a program without rights
// under Program Files into its account's VirtualStore and from then on lets that account's
// programs read the copy in place of the real file: a stale copy would hide the patch from every
// account that holds one.
#pragma once

#include <string>
#include <vector>

// Where the copies of the four targets would lie for a game in `game_dir` (ending in a
// backslash), relative to a VirtualStore folder: `game_dir` without its drive + target. None for
// a game on a network path or a relative one, which are never virtualised.
std::vector<std::string> VirtualCopies(const std::string& game_dir);

// Whose copies a run removes.
enum class TCopiesOf {
  Player,        // this process's account alone: all that a run without rights may remove
  EveryAccount,  // this process's and every profile's that Windows lists
};

// Removes the copies of the four targets of GameDir, if there are any. Touches nothing else; a
// copy that cannot be removed is left.
void RemoveVirtualCopies(TCopiesOf whose);
