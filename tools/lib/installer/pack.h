// A new installer from a built one: the stored form has a fixed size, and only the 4,000,000
// bytes of its picture's pixel block depend on the four files. So any installer this project
// built is a stub: its pixel block laid out anew from a folder, its PE checksum computed anew and
// its signature, which no longer matches, left out, it is exactly the installer the toolchain
// builds for that folder. No resource compiler, no linker. A stub need carry no patch.
#pragma once

#include <string>

#include "files/files.h"

namespace installer {

// The installer `stub` (its file) with the payload of `folder` instead of its own. True in
// `signature_removed` when the stub was signed. Throws one line naming the stub or the folder
// and what is wrong.
files::Bytes PackInstaller(files::Bytes stub, const std::string& stub_name,
                           const files::Path& folder, bool& signature_removed);

// PackInstaller from the files, written to `out` whole or not at all. Returns whether the stub's
// signature was removed.
bool Pack(const files::Path& stub, const files::Path& folder, const files::Path& out);

}  // namespace installer
