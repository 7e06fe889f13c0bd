// Names in a folder as Windows finds them. Windows compares file names without regard to case,
// so a game finds its files whatever case its installer wrote (DATA\, game.ini), and a copy of
// the game's folder on Linux keeps that case. The names looked for here are the game's, all
// ASCII; among the letters, Windows' upper-case table takes only the ASCII ones to an ASCII
// capital (it leaves the dotless i U+0131 and the long s U+017F as they are, and the Kelvin
// sign U+212A is a capital of its own), so a name on disk is one of them exactly when it has the
// same ASCII characters, each letter in either case. windows_names_posix.cpp looks through the
// folders; on Windows the file system does it (windows_names_win32.cpp).
#pragma once

#include <string_view>

#include "files/files.h"

namespace files {

// Whether the name `on_disk` (its bytes: UTF-8 on Linux) is the ASCII name `ascii` to Windows.
bool SameNameOnWindows(std::string_view on_disk, std::string_view ascii);

// `relative` ('/' between ASCII names) under `dir`, each name found as Windows finds it: the path
// as it is on disk, or, from the first name that is not there, as given (a path that is missing).
// Throws "DIR: Game.ini and game.ini differ only in case, ..." when two names in one folder are
// the same name to Windows: which one Windows would take is not known.
Path FindAsWindows(const Path& dir, std::string_view relative);

// The same as a path relative to `dir`: `relative` with each name as it is on disk, where one is.
Path FindRelativeAsWindows(const Path& dir, std::string_view relative);

}  // namespace files
