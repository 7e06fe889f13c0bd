// Windows Vista to 11 guess that a 32-bit program is a setup program when it has no manifest
// that says what rights it needs and its file name holds "setup", "install", "update", "patch"
// or "upgrade"; they then ask for administrator rights at every start, wherever the game is.
// The default stub has no manifest on purpose (it asks only where the game's folder needs the
// rights), so an installer given such a name loses that: the maintainer is warned.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "files/files.h"

namespace installer {

// The word of Windows' guess that `file_name` holds, whatever its case, the leftmost where there
// are several; "" when it holds none.
std::string_view SetupWordIn(std::string_view file_name);

// Whether the image `file` declares the rights it needs (a manifest with a
// requestedExecutionLevel), which keeps Windows from guessing. Raises for an image whose
// resources do not hold together.
bool DeclaresExecutionLevel(std::span<const std::uint8_t> file);

// A warning line "OUT: its name holds "setup": ..." when Windows would take the installer
// `file`, written as `out`, for a setup program; "" when it would not.
std::string SetupNameWarning(std::span<const std::uint8_t> file, const files::Path& out);

}  // namespace installer
