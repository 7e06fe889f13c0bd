#include "installer/pack.h"

#include <algorithm>

#include "formwriter/form_writer.h"
#include "installer/game_executable.h"
#include "installer/installer.h"
#include "installer/setup_name.h"
#include "payloadfolder/payload_folder.h"
#include "pe/pe_checksum.h"
#include "toolerror/tool_error.h"

namespace installer {
namespace {

[[noreturn]] void NotAnInstaller(const std::string& name, const std::string& why) {
  throw toolerror::Error(name, "not an installer of this project: " + why);
}

Contents ContentsOf(std::span<const std::uint8_t> file, const std::string& name) {
  try {
    return Read(file);
  } catch (const toolerror::Error& error) {
    NotAnInstaller(name, error.what());
  }
}

// Cuts the certificate table off the end of `file` and clears its entry in the data directories.
// False when there was none.
bool RemoveSignature(files::Bytes& file, const pe::Headers& headers, const std::string& name) {
  const pe::DataDirectory table = headers.certificates;
  if (table.size == 0) return false;
  std::uint64_t sections_end = 0;
  for (const pe::Section& section : headers.sections) {
    sections_end =
        std::max<std::uint64_t>(sections_end, std::uint64_t{section.raw_offset} + section.raw_size);
  }
  // ReadHeaders has checked that the table lies inside the file.
  if (table.address < sections_end || std::uint64_t{table.address} + table.size != file.size()) {
    NotAnInstaller(name, "its certificate table is not at the end of the file");
  }
  file.resize(table.address);
  std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(headers.certificate_entry_at), 8, 0);
  return true;
}

}  // namespace

files::Bytes PackInstaller(files::Bytes stub, const std::string& stub_name,
                           const files::Path& folder, PackNotes& notes) {
  const Contents contents = ContentsOf(stub, stub_name);
  if (contents.block.size() != static_cast<std::size_t>(container::kBlockBytes)) {
    NotAnInstaller(stub_name, "its pixel block has " + files::Grouped(contents.block.size()) +
                                  " bytes, not " + files::Grouped(container::kBlockBytes));
  }
  const std::size_t block_at = static_cast<std::size_t>(contents.block.data() - stub.data());
  notes.signature_removed = RemoveSignature(stub, contents.pe, stub_name);

  // Each file read straight to its place in the new image: one pass over the payload.
  payloadfolder::PayloadFolder payload(folder);
  const std::span<std::uint8_t> block(stub.data() + block_at, contents.block.size());
  const formwriter::Places places = formwriter::LayOutPixelBlock(block, payload.Sizes());
  for (int i = 0; i < container::kEntryCount; ++i) payload.Read(i, places[i]);
  const std::string warning = CheckGameExecutable(places[0], payload.File(0));
  if (!warning.empty()) notes.warnings.push_back(warning);
  pe::SetChecksum(stub, contents.pe.checksum_at);
  return stub;
}

PackNotes Pack(const files::Path& stub, const files::Path& folder, const files::Path& out) {
  PackNotes notes;
  const files::Bytes packed = PackInstaller(files::Read(stub), files::Text(stub), folder, notes);
  const std::string warning = SetupNameWarning(packed, out);
  if (!warning.empty()) notes.warnings.push_back(warning);
  files::Write(out, packed);
  return notes;
}

}  // namespace installer
