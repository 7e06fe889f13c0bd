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
// other change to the file is a fault.
#include <cstdint>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/pe_checksum.h"
#include "mkform/file_io.h"

namespace {

constexpr std::uint32_t kMemWrite = 0x80000000;  // IMAGE_SCN_MEM_WRITE
// IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP | IMAGE_FILE_NET_RUN_FROM_SWAP
constexpr std::uint16_t kRunFromSwap = 0x0400 | 0x0800;

std::uint32_t Read32(const fileio::Bytes& bytes, std::size_t at) {
  if (at > bytes.size() || bytes.size() - at < 4) throw std::runtime_error("truncated headers");
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[at + i];
  return value;
}

std::uint16_t Read16(const fileio::Bytes& bytes, std::size_t at) {
  if (at > bytes.size() || bytes.size() - at < 2) throw std::runtime_error("truncated headers");
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void Put(fileio::Bytes& bytes, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Where the PE signature lies in the file.
std::size_t PeHeaderAt(const fileio::Bytes& file) {
  if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') throw std::runtime_error("not MZ");
  const std::size_t pe = Read32(file, 0x3C);
  if (Read32(file, pe) != 0x00004550) throw std::runtime_error("no PE signature");
  return pe;
}

// Where the .rsrc section's characteristics lie in the file whose PE signature is at `pe`.
std::size_t RsrcCharacteristicsAt(const fileio::Bytes& file, std::size_t pe) {
  const std::uint16_t sections = Read16(file, pe + 6);
  const std::uint16_t optional_size = Read16(file, pe + 20);
  const std::size_t table = pe + 24 + optional_size;
  for (std::size_t i = 0; i < sections; ++i) {
    const std::size_t header = table + 40 * i;
    if (header + 40 > file.size()) throw std::runtime_error("truncated section table");
    if (std::memcmp(&file[header], ".rsrc\0\0\0", 8) == 0) return header + 36;
  }
  throw std::runtime_error("no .rsrc section");
}

void Finish(const std::string& path) {
  fileio::Bytes file = fileio::Read(path);
  const std::size_t pe = PeHeaderAt(file);
  const std::size_t section_at = RsrcCharacteristicsAt(file, pe);
  Put(file, section_at, Read32(file, section_at) & ~kMemWrite, 4);
  const std::size_t file_at = pe + 22;  // IMAGE_FILE_HEADER.Characteristics
  Put(file, file_at, Read16(file, file_at) | kRunFromSwap, 2);
  const std::size_t checksum_at = pe + 24 + 64;  // IMAGE_OPTIONAL_HEADER.CheckSum
  pechecksum::Set(file, checksum_at);
  fileio::Write(path, file);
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
    std::cerr << "pefinish: " << argv[1] << ": " << error.what() << "\n";
    return 1;
  }
}
