// oprava-kit: the patch maintainer's tool, on Linux and on Windows.
//
//   oprava-kit pack STUB FOLDER OUT   OUT: the installer STUB carrying the four files of FOLDER
//   oprava-kit list EXE               what an installer carries, and what it is: made from the
//                                     plain or the elevated stub, signed or not, i686 or x86-64
//                                     (a stub: that it carries no patch)
//   oprava-kit verify EXE [FOLDER]    that EXE is byte for byte what pack makes from the kit's
//                                     stub with the four files it carries, a signature apart
//                                     (and that they are FOLDER's)
//   oprava-kit extract EXE DIR        its entries written under DIR at their game paths
//   oprava-kit FOLDER                 FOLDER packed with stub/Oprava.exe beside the tool into
//                                     Oprava.exe beside FOLDER (a folder dropped onto the tool)
//   oprava-kit --help                 the usage, on the standard output
//
// verify takes the kit's stub/Oprava.exe or stub-elevated/Oprava.exe (by the manifest of EXE)
// beside the tool, or in the folder KIT of "verify --stubs KIT EXE [FOLDER]" (make inspect names
// the build tree's); where it is missing, verify refuses, naming the path it looked at. It
// leaves the signature's own check to osslsigncode verify or signtool verify /pa.
//
// Exit 0 when all went well (verify: only when the whole file is proved and, with FOLDER, all
// four entries match), 1 for anything that failed, with one line "oprava-kit: FILE: why" that
// says what to do, 2 for a wrong command line (the usage on the standard error). verify and
// extract refuse a stub; pack takes one. Every verb finds a folder's four files whatever the case
// of their names, and extract writes into the names the folder has ("replaced" for a file that
// was there). pack refuses a Duskhollow.exe that is no Windows program, and an OUT that is the
// stub or a file of FOLDER (the same file, however named), a file that is no installer of this
// project, or read-only; it packs with a line "oprava-kit: warning: FILE: ..." a Duskhollow.exe
// built for another machine than i386, an empty data file, a stub that is not i686, and an OUT
// whose name Windows takes for a setup program's. An input that is no regular file (a FIFO, a
// device, a folder) is refused at once; no write goes through a link, and extract writes nothing
// when a folder inside DIR is a link or no folder.
#pragma once

#include <vector>

#include "files/files.h"

namespace kit {

int Run(const std::vector<files::Path>& args);

}  // namespace kit
