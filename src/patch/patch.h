// The patch run: finds the game through the pointer file, checks the installation, removes the
// game executable, writes the four payload entries and offers to start the game.
#pragma once

#include <cstdint>
#include <string>

#include "payload/container.h"

// The Windows directory, ending in one backslash.
extern std::string WindowsDir;
// The game's install directory: the pointer file's bytes, ending in one backslash.
extern std::string GameDir;

// Target of each payload entry, relative to GameDir, in entry order.
extern const char* const TargetFiles[container::kEntryCount];

// Who runs the patch. A player's start is the Player; where the game's files may not be changed
// without administrator rights, it starts the program once more with them, as the Worker, and
// waits for it. The shell sets it from the command line before the run.
enum class TPatchRole { Player, Worker };
extern TPatchRole PatchRole;
// What a Worker's run tells the player's start through its exit code (patch/worker.h); set by
// the run.
extern std::uint32_t PatchExitCode;

// One run, start to end. Every path shows exactly one message of PatchMessages, unless a file
// service raises first (the error then leaves RunPatch).
void RunPatch();
