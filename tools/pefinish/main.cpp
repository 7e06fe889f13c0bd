// pefinish: the last step of linking a shipped executable.
//  - The linker marks the resource section writable; the payload lives there, and nothing ever
//    writes it, so its pages are made read-only.
//  - Run from swap, from removable media and from the network: Windows copies the image to the
//    page file at start, so a USB stick or a share that goes away mid-run cannot take the
//    payload's pages with it (the linker has no option for these two bits).
//  - The PE checksum, computed by the code the kit packs with, so that the kit packing the
//    build's own payload into it gives this file byte for byte.
//
//   pefinish EXE
//
// Changes one flag in the section table, two in the file header and the checksum, in place; any
// other change to the file is a fault. The headers are found by the tools' one PE reader.
#include <cstdint>
#include <iostream>
#include <string>

#include "files/files.h"
#include "pe/pe_checksum.h"
#include "pe/pe_image.h"
#include "toolerror/tool_error.h"

namespace {

constexpr std::uint32_t kMemWrite = 0x80000000;  // IMAGE_SCN_MEM_WRITE
// IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP | IMAGE_FILE_NET_RUN_FROM_SWAP
constexpr std::uint16_t kRunFromSwap = 0x0400 | 0x0800;

void Put(files::Bytes& bytes, std::uint64_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

const pe::Section& Rsrc(const pe::Headers& headers) {
  for (const pe::Section& section : headers.sections) {
    if (section.name == ".rsrc") return section;
  }
  throw toolerror::Error("no .rsrc section");
}

void Finish(const files::Path& path) {
  files::Bytes file = files::Read(path);
  pe::Headers headers;
  try {
    headers = pe::ReadHeaders(file);
    const pe::Section& rsrc = Rsrc(headers);
    Put(file, rsrc.header_at + 36, rsrc.characteristics & ~kMemWrite, 4);
  } catch (const toolerror::Error& error) {
    throw toolerror::Error(files::Text(path), error.what());
  }
  Put(file, headers.characteristics_at, headers.characteristics | kRunFromSwap, 2);
  pe::SetChecksum(file, headers.checksum_at);
  files::Write(path, file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: pefinish EXE\n";
    return 2;
  }
  try {
    Finish(argv[1]);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "pefinish: " << error.what() << "\n";
    return 1;
  }
}
