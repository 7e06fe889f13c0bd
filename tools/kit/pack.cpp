/*
 * Reads installers of this project and makes new ones from them: a stub's bytes are parsed, its
 * pixel block checked for the fixed payload size, any signature cut off, the block filled in place
 * from a folder's four files, and the PE checksum recomputed. Every refusal becomes one
 * std::runtime_error line naming the file.
 */
#include "kit/pack.h"

#include <algorithm>
#include <stdexcept>

#include "kit/pe_checksum.h"
#include "mkform/form_writer.h"
#include "mkform/payload_folder.h"

namespace kit {
namespace {

[[noreturn]] void NotAnInstaller(const std::string& name, const std::string& why) {
  throw std::runtime_error(name + ": not an installer of this project: " + why);
}

// NotAnInstaller never returns, so no value is needed after the catch.
inspect::InstallerContents Contents(std::span<const std::uint8_t> file, const std::string& name) {
  try {
    return inspect::ReadInstaller(file);
  } catch (const inspect::InspectError& error) {
    NotAnInstaller(name, error.what());
  }
}

// Cuts the certificate table off the end of `file` and clears its entry in the data directories.
// False when there was none.
bool RemoveSignature(fileio::Bytes& file, const inspect::PeHeaders& headers,
                     const std::string& name) {
  const inspect::PeDataDirectory table = headers.certificates;
  // A zero size means there is no certificate table, and the file is left untouched.
  if (table.size == 0) return false;
  // The end of the furthest section's raw data: the table must start at or after it and end
  // exactly at the file's end, so cutting it takes nothing a section holds.
  std::uint64_t sections_end = 0;
  for (const inspect::PeSection& section : headers.sections) {
    sections_end =
        std::max<std::uint64_t>(sections_end, std::uint64_t{section.raw_offset} + section.raw_size);
  }
  // ReadPeHeaders has checked that the table lies inside the file.
  if (table.address < sections_end || std::uint64_t{table.address} + table.size != file.size()) {
    NotAnInstaller(name, "its certificate table is not at the end of the file");
  }
  // The table's address is a file offset, so resizing to it drops exactly the table.
  file.resize(table.address);
  // The entry's 8 bytes, address and size, are zeroed so the headers no longer point past the new
  // end.
  std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(headers.certificate_entry_at), 8, 0);
  return true;
}

}  // namespace

Installer ReadInstallerFile(const fileio::Path& path) {
  Installer installer;
  installer.file = fileio::Read(path);
  installer.contents = Contents(installer.file, fileio::Text(path));
  return installer;
}

fileio::Bytes PackInstaller(fileio::Bytes stub, const std::string& stub_name,
                            const fileio::Path& folder, bool& signature_removed) {
  const inspect::InstallerContents contents = Contents(stub, stub_name);
  if (contents.block.size() != static_cast<std::size_t>(container::kBlockBytes)) {
    NotAnInstaller(stub_name, "its pixel block has " + fileio::Grouped(contents.block.size()) +
                                  " bytes, not " + fileio::Grouped(container::kBlockBytes));
  }
  // The block's offset is taken before RemoveSignature, whose resize can move the vector's storage
  // and leave contents.block pointing at freed memory; an offset survives that.
  const std::size_t block_at = static_cast<std::size_t>(contents.block.data() - stub.data());
  signature_removed = RemoveSignature(stub, contents.pe, stub_name);

  // Each file read straight to its place in the new image: one pass over the payload.
  payloadfolder::PayloadFolder payload(folder);
  const std::span<std::uint8_t> block(stub.data() + block_at, contents.block.size());
  // One writable view per entry, sized by payload.Sizes(), into the stub's own block; each file is
  // read straight into its view.
  const std::array<std::span<std::uint8_t>, 4> places =
      formwriter::LayOutPixelBlock(block, payload.Sizes());
  for (int i = 0; i < container::kEntryCount; ++i) payload.Read(i, places[i]);
  // Set last, once every byte of the image, truncation included, is final.
  pechecksum::Set(stub, contents.pe.checksum_at);
  return stub;
}

bool Pack(const fileio::Path& stub, const fileio::Path& folder, const fileio::Path& out) {
  bool signature_removed = false;
  const fileio::Bytes packed =
      PackInstaller(fileio::Read(stub), fileio::Text(stub), folder, signature_removed);
  fileio::Write(out, packed);
  return signature_removed;
}

}  // namespace kit
