// oprava-kit: the patch maintainer's tool, on Linux and on Windows.
//
//   oprava-kit pack STUB FOLDER OUT   OUT: the installer STUB carrying the four files of FOLDER
//   oprava-kit list EXE               what an installer carries (a stub: that it carries no patch)
//   oprava-kit verify EXE FOLDER      its entries against a folder laid out like the game
//   oprava-kit extract EXE DIR        its entries written under DIR at their game paths
//   oprava-kit FOLDER                 FOLDER packed with stub/Oprava.exe beside the tool into
//                                     Oprava.exe beside FOLDER (a folder dropped onto the tool)
//
// Exit 0 when all went well (verify: only when all four entries match), 1 for anything that
// failed, with one line "oprava-kit: FILE: why", 2 for a wrong command line. verify and extract
// refuse a stub; pack takes one. pack and verify find a folder's four files whatever the case of
// their names; pack refuses a Duskhollow.exe that is no Windows program, and packs one built for
// another machine than i386 with a line "oprava-kit: warning: FILE: ...", as it packs an OUT
// whose name Windows takes for a setup program's. An input that is no regular file (a FIFO, a
// device, a folder) is refused at once; no write goes through a link, and extract writes nothing
// when a folder inside DIR is a link or no folder.
#pragma once

#include <vector>

#include "files/files.h"

namespace kit {

int Run(const std::vector<files::Path>& args);

}  // namespace kit
