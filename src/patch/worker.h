// What a player's start and its worker (the same program started again with administrator rights)
// say to each other: one argument one way, the exit code the other.
#pragma once

#include <cstdint>

namespace worker {

// The one argument that makes a start the worker. A player's start carries no argument.
constexpr char kArgument[] = "/oprava-worker";

// The worker's exit codes. Any other code (a crash, a kill, a start that failed) is no known
// outcome.
// All four files written, and the answer to the question was Yes: the player's start starts the
// game.
constexpr std::uint32_t kPatchedStartGame = 0x4F500006;
// All four files written, any other answer.
constexpr std::uint32_t kPatchedNoStart = 0x4F500007;
// The worker stopped and showed the player why (a message, or the error box).
constexpr std::uint32_t kStoppedWithItsMessage = 0x4F500001;

}  // namespace worker
