// A new installer from a built one: the stored form has a fixed size, and only the 4,000,000
// bytes of its picture's pixel block depend on the four files. So any installer this project
// built is a stub: its pixel block laid out anew from a folder, its PE checksum computed anew and
// its signature, which no longer matches, left out, it is exactly the installer the toolchain
// builds for that folder. No resource compiler, no linker. A stub need carry no patch.
#pragma once

#include <string>
#include <vector>

#include "files/files.h"

namespace installer {

// What the maintainer is told besides the listing of the new installer.
struct PackNotes {
  bool signature_removed = false;  // the stub was signed
  // Lines "FILE: what" about what packed all the same: entry 0 built for another machine, an
  // output whose name Windows takes for a setup program's (setup_name.h).
  std::vector<std::string> warnings;
};

// The installer `stub` (its file) with the payload of `folder` instead of its own, and the notes
// on it. Throws one line naming the stub or the folder's file and what is wrong; entry 0 must be
// a Windows program (game_executable.h).
files::Bytes PackInstaller(files::Bytes stub, const std::string& stub_name,
                           const files::Path& folder, PackNotes& notes);

// PackInstaller from the files, written to `out` whole or not at all; the notes also warn of a
// name of `out` that Windows takes for a setup program's.
PackNotes Pack(const files::Path& stub, const files::Path& folder, const files::Path& out);

}  // namespace installer
