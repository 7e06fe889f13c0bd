/*
 * Makes a new installer from a stub and a folder of four files by rewriting only the stub's pixel
 * block in place. Pack checks the output first, then reads the stub and hands it to PackInstaller.
 * PackInstaller takes the folder's sizes and lets PackEntries lay out the block, drop any
 * signature and set the PE checksum, while each file is read straight into its place. Warnings
 * collect in PackNotes rather than stopping the pack; errors raise toolerror::Error with the
 * file's name. verify uses the same PackEntries, filling it with entries copied from an existing
 * installer.
 */
#include "installer/pack.h"

#include <algorithm>

#include "installer/game_executable.h"
#include "installer/installer.h"
#include "installer/setup_name.h"
#include "patch/patch.h"
#include "payloadfolder/payload_folder.h"
#include "pe/pe_checksum.h"
#include "toolerror/tool_error.h"

namespace installer {
namespace {

[[noreturn]] void NotAnInstaller(const std::string& name, const std::string& why) {
  throw toolerror::Error(name, "not an installer of this project: " + why +
                                   " (take the kit's stub/Oprava.exe as STUB)");
}

// Any error from Read becomes "not an installer of this project", naming the stub as the caller
// gave it.
Contents ContentsOf(std::span<const std::uint8_t> file, const std::string& name) {
  try {
    return Read(file);
  } catch (const toolerror::Error& error) {
    NotAnInstaller(name, error.what());
  }
}

// "OUT: is ...: pack never writes over what it reads; name another OUT".
[[noreturn]] void ReadByPack(const files::Path& out, const std::string& what) {
  throw toolerror::Error(files::Text(out),
                         "is " + what +
                             " (the same file), and pack never writes over what it reads: name "
                             "another OUT");
}

}  // namespace

bool RemoveSignature(files::Bytes& file, const pe::Headers& headers, const std::string& name) {
  const pe::DataDirectory table = headers.certificates;
  // A zero-sized certificate entry means the file is unsigned, and it is left as it is.
  if (table.size == 0) return false;
  // Finds the end of the furthest section's raw data; a table that starts before it would overlap
  // a section.
  std::uint64_t sections_end = 0;
  for (const pe::Section& section : headers.sections) {
    sections_end =
        std::max<std::uint64_t>(sections_end, std::uint64_t{section.raw_offset} + section.raw_size);
  }
  // ReadHeaders has checked that the table lies inside the file.
  if (table.address < sections_end || std::uint64_t{table.address} + table.size != file.size()) {
    throw toolerror::Error(name,
                           "not an installer of this project: its certificate table is not "
                           "at the end of the file");
  }
  // The table's address is a file offset, so cutting there drops the signature and everything
  // after it. Example: a 4,200,000-byte file whose table is at 4,190,000 with size 10,000 becomes
  // 4,190,000 bytes.
  file.resize(table.address);
  // Zeroes the eight bytes of the certificate entry in the data directories (its offset and its
  // size), so the headers no longer point past the new end.
  std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(headers.certificate_entry_at), 8, 0);
  return true;
}

files::Bytes PackEntries(files::Bytes stub, const std::string& stub_name,
                         const formwriter::Sizes& sizes, const FillEntries& fill,
                         PackNotes& notes) {
  // contents.block is a view into stub, taken before stub changes.
  const Contents contents = ContentsOf(stub, stub_name);
  // Only a block of exactly kBlockBytes can take the layout that LayOutPixelBlock writes.
  if (contents.block.size() != static_cast<std::size_t>(container::kBlockBytes)) {
    NotAnInstaller(stub_name, "its pixel block has " + files::Grouped(contents.block.size()) +
                                  " bytes, not " + files::Grouped(container::kBlockBytes));
  }
  // A stub for another machine is only warned about, not refused.
  if (DescribeMachine(contents.pe) != "i686") {
    notes.warnings.push_back(
        stub_name + ": is a stub for " + DescribeMachine(contents.pe) + " (" +
        pe::Describe(contents.pe) +
        "), not for i686: what it packs does not run on 32-bit Windows, and the installer for "
        "players is the i686 one (the kit's stub/Oprava.exe); packed all the same");
  }
  // The block's offset is taken before RemoveSignature resizes stub, and the span is built anew
  // from that offset afterwards instead of reusing the earlier view.
  const std::size_t block_at = static_cast<std::size_t>(contents.block.data() - stub.data());
  notes.signature_removed = RemoveSignature(stub, contents.pe, stub_name);
  const std::span<std::uint8_t> block(stub.data() + block_at, contents.block.size());
  // LayOutPixelBlock throws before touching the block when the sizes do not fit; otherwise fill
  // writes each entry's bytes into the places it returns.
  fill(formwriter::LayOutPixelBlock(block, sizes));
  // The checksum is set last, once every other byte is final, because it covers the whole file.
  pe::SetChecksum(stub, contents.pe.checksum_at);
  return stub;
}

files::Bytes PackInstaller(files::Bytes stub, const std::string& stub_name,
                           const files::Path& folder, PackNotes& notes) {
  // Each file read straight to its place in the new image: one pass over the payload.
  payloadfolder::PayloadFolder payload(folder);
  // Entry 0 is checked at its place in the image right after it is read; a file that is no Windows
  // program raises there, before anything is written. Its warning is kept and added only once
  // packing has succeeded.
  std::string game_warning;
  files::Bytes packed = PackEntries(
      std::move(stub), stub_name, payload.Sizes(),
      [&](const formwriter::Places& places) {
        for (int i = 0; i < container::kEntryCount; ++i) payload.Read(i, places[i]);
        game_warning = CheckGameExecutable(places[0], payload.File(0));
      },
      notes);
  if (!game_warning.empty()) notes.warnings.push_back(game_warning);
  // Only entries 1 to 3 are checked for zero size here; entry 0 has already gone through
  // CheckGameExecutable.
  for (int i = 1; i < container::kEntryCount; ++i) {
    if (payload.Sizes()[i] != 0) continue;
    notes.warnings.push_back(files::Text(payload.File(i)) + ": is empty (0 bytes): every " +
                             "player's " + TargetFiles[i] +
                             " becomes an empty file; packed all the same");
  }
  return packed;
}

void CheckOutput(const files::Path& stub, const files::Path& folder, const files::Path& out) {
  // SameFile compares the files themselves, so the stub or a folder file under another name is
  // caught too.
  if (files::SameFile(out, stub)) ReadByPack(out, "the stub " + files::Text(stub));
  for (int i = 0; i < container::kEntryCount; ++i) {
    const files::Path file = payloadfolder::FindEntry(folder, i);
    if (files::SameFile(out, file)) ReadByPack(out, "the folder's " + payloadfolder::FolderPath(i));
  }
  // An existing file is replaced only when it reads as an installer of this project; anything else
  // there is refused.
  if (files::KindOf(out) == files::Kind::kFile) {
    try {
      ReadFile(out);
    } catch (const toolerror::Error&) {
      throw toolerror::Error(files::Text(out),
                             "is there and is not an installer of this project, so it is left as "
                             "it is: move it away, or write the installer elsewhere");
    }
  }
  files::CheckWritable(out);
}

PackNotes Pack(const files::Path& stub, const files::Path& folder, const files::Path& out) {
  // All refusals about the output come first, so a refused pack writes nothing.
  CheckOutput(stub, folder, out);
  PackNotes notes;
  const files::Bytes packed = PackInstaller(files::Read(stub), files::Text(stub), folder, notes);
  // The warning needs the packed bytes, because it depends on whether they are PE32+ and whether
  // they carry a manifest with an execution level.
  const std::string warning = SetupNameWarning(packed, out);
  if (!warning.empty()) notes.warnings.push_back(warning);
  files::Write(out, packed);
  return notes;
}

}  // namespace installer
