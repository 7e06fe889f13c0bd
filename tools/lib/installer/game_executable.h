// Entry 0, the game's executable: every player's installer removes the game's Duskhollow.exe and
// writes this one in its place, so anything that is not a program Windows starts would leave
// every player without the game. The kit packs only such a program and says what it is.
#pragma once

#include <span>
#include <string>

#include "files/files.h"

namespace installer {

// Raises "FILE: not a Windows executable: why" when `bytes`, the file `file`, is not one
// (pe/pe_program.h). For a program built for another machine than i386 returns a warning line
// "FILE: is PE32+ x86-64 GUI, not PE32 i386: ..."; "" for the program the game needs.
std::string CheckGameExecutable(std::span<const std::uint8_t> bytes, const files::Path& file);

// What entry 0 is, for the listing: "PE32 i386 GUI", or "not a Windows executable: why".
std::string DescribeGameExecutable(std::span<const std::uint8_t> bytes);

}  // namespace installer
