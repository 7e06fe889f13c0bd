// The whole installer proved: packing is reproducible, so an installer the kit made is, byte for
// byte, what pack makes from the kit's stub with the four files it carries. Where it is not, this
// says which bytes differ and where they lie: the headers, the program's code and data, the
// stored form, the payload's directory and the zeros after the entries, or the PE checksum (which
// a byte changed inside the entries leaves wrong). An Authenticode signature is apart: pack
// leaves it out, and its own check belongs to osslsigncode verify or signtool verify /pa; only
// its place (at the end of the file) and the PE checksum a signer sets are looked at.
#pragma once

#include <string>
#include <vector>

#include "files/files.h"
#include "installer/installer.h"

namespace installer {

// One line per part of the file that differs, e.g. "1 byte in the program's code (section
// .text), at offset 4,660 (0x1234)"; none when `exe`, named `exe_name`, is byte for byte what
// pack makes from `stub` (its file, named `stub_name`) with the entries `exe` carries, a
// signature apart. `exe` must carry a patch. Throws, naming the stub, for a stub that is no
// installer of this project, and naming `exe_name` when its certificate table is not at its end.
std::vector<std::string> DifferencesFromPack(const Installer& exe, const std::string& exe_name,
                                             files::Bytes stub, const std::string& stub_name);

}  // namespace installer
