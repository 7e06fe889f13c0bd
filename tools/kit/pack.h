// A new installer from a built one: the stored form has a fixed size, and only the 4,000,000
// bytes of its picture's pixel block depend on the four files. So any installer this project
// built is a stub: its pixel block laid out anew from a folder, its PE checksum computed anew and
// its signature, which no longer matches, left out, it is exactly the installer the toolchain
// builds for that folder. No resource compiler, no linker.
#pragma once

#include <span>
#include <string>

#include "inspect/installer.h"
#include "mkform/file_io.h"

namespace kit {

// An installer read whole from its file, and what it carries (views into `file`).
struct Installer {
  fileio::Bytes file;
  inspect::InstallerContents contents;
};

// Reads `path` as an installer of this project. Throws std::runtime_error with one line naming
// the file: that it cannot be read, or why it is no such installer.
Installer ReadInstallerFile(const fileio::Path& path);

// The installer `stub` (its file) with the payload of `folder` instead of its own. True in
// `signature_removed` when the stub was signed. Throws std::runtime_error with one line naming
// the stub or the folder and what is wrong.
fileio::Bytes PackInstaller(fileio::Bytes stub, const std::string& stub_name,
                            const fileio::Path& folder, bool& signature_removed);

// PackInstaller from the files, written to `out` whole or not at all. Returns whether the stub's
// signature was removed.
bool Pack(const fileio::Path& stub, const fileio::Path& folder, const fileio::Path& out);

}  // namespace kit
