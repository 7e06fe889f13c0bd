// A new installer from a built one: the stored form has a fixed size, and only the 4,000,000
// bytes of its picture's pixel block depend on the four files. So any installer this project
// built is a stub: its pixel block laid out anew from a folder, its PE checksum computed anew and
// its signature, which no longer matches, left out, it is exactly the installer the toolchain
// builds for that folder. No resource compiler, no linker. A stub need carry no patch.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "files/files.h"
#include "formwriter/form_writer.h"
#include "pe/pe_image.h"

namespace installer {

// What the maintainer is told besides the listing of the new installer.
struct PackNotes {
  bool signature_removed = false;  // the stub was signed
  // Lines "FILE: what" about what packed all the same: entry 0 built for another machine, an
  // empty data file, a stub that is not the i686 one, an output whose name Windows takes for a
  // setup program's (setup_name.h).
  std::vector<std::string> warnings;
};

// Puts each entry's bytes at its place in the new pixel block.
using FillEntries = std::function<void(const formwriter::Places& places)>;

// The installer `stub` (its file, named `stub_name` in messages) with entries of `sizes`, which
// `fill` writes at their places, instead of its own payload: the directory laid out, the zeros
// after the entries, the PE checksum set, a signature left out (notes.signature_removed); the
// notes warn of a stub that is not the i686 one. Throws "STUB: not an installer of this project:
// why (...)" for a stub that is none.
files::Bytes PackEntries(files::Bytes stub, const std::string& stub_name,
                         const formwriter::Sizes& sizes, const FillEntries& fill, PackNotes& notes);

// PackEntries with the four files of `folder`, read straight to their places. Entry 0 must be a
// Windows program (game_executable.h); the notes also warn of an empty data file (every player's
// file would become empty).
files::Bytes PackInstaller(files::Bytes stub, const std::string& stub_name,
                           const files::Path& folder, PackNotes& notes);

// Throws, before anything is read or written, what pack refuses as its output `out`: the stub or
// a file of the folder (the same file, however named), a file there that is no installer of this
// project (an installer there is replaced), a read-only file, and what files::CheckWritable
// refuses. Each refusal says what to do.
void CheckOutput(const files::Path& stub, const files::Path& folder, const files::Path& out);

// CheckOutput, then PackInstaller from the files, written to `out` whole or not at all; the
// notes also warn of a name of `out` that Windows takes for a setup program's.
PackNotes Pack(const files::Path& stub, const files::Path& folder, const files::Path& out);

// Cuts the certificate table (an Authenticode signature) off the end of `file`, whose headers are
// `headers`, and clears its entry in the data directories. False when there was none. Throws
// "NAME: not an installer of this project: ..." when the table is not at the end of the file.
bool RemoveSignature(files::Bytes& file, const pe::Headers& headers, const std::string& name);

}  // namespace installer
