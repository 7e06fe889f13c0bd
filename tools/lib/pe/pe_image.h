// Reads a PE32 or PE32+ image as a file on disk, without loading it: the headers, the section
// table and the resource tree. Every offset, RVA and length is checked against the file before
// it is used, so any input either gives its answer or raises toolerror::Error; no byte outside
// the file is ever read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolerror/tool_error.h"

namespace pe {

struct Section {
  std::string name;
  std::uint64_t header_at = 0;  // file offset of its header in the section table
  std::uint32_t virtual_address = 0;
  std::uint32_t virtual_size = 0;
  std::uint32_t raw_offset = 0;
  std::uint32_t raw_size = 0;
  std::uint32_t characteristics = 0;
};

struct DataDirectory {
  std::uint32_t address = 0;  // an RVA; for the certificate table a file offset
  std::uint32_t size = 0;
};

// The file header's Machine for a 32-bit x86 image, and for an x86-64 one.
constexpr std::uint16_t kMachineI386 = 0x14C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;

struct Headers {
  bool pe32_plus = false;
  std::uint16_t machine = 0;
  std::uint16_t characteristics = 0;  // of the file header
  std::uint16_t subsystem = 0;
  std::uint32_t size_of_headers = 0;  // the optional header's SizeOfHeaders
  // File offsets of the file header's Characteristics, of the optional header's CheckSum field
  // and of the certificate table's entry in the data directories (0 when the image has none).
  std::uint64_t characteristics_at = 0;
  std::uint64_t checksum_at = 0;
  std::uint64_t certificate_entry_at = 0;
  std::vector<Section> sections;
  DataDirectory resources;
  DataDirectory certificates;
};

// "PE32 i386", "PE32+ x86-64".
std::string Describe(const Headers& headers);

// The headers and section table. Raises for a file that is not a PE image, or one whose headers,
// sections or certificate table run past its end.
Headers ReadHeaders(std::span<const std::uint8_t> file);

// The bytes of [rva, rva + size) in the file, when they lie inside one section's data there.
// Raises naming `what` otherwise.
std::span<const std::uint8_t> MapRva(std::span<const std::uint8_t> file, const Headers& headers,
                                     std::uint32_t rva, std::uint32_t size,
                                     const std::string& what);

// The data of the resource of numeric type `type` and name `name` (compared without regard to
// ASCII case), first language. Raises when the image has no resource directory,
// no such resource, or a resource tree that does not hold together.
std::span<const std::uint8_t> FindResource(std::span<const std::uint8_t> file,
                                           const Headers& headers, std::uint16_t type,
                                           std::string_view name);

// The data of the resource of numeric type `type` and numeric id `id`, first language; none when
// the image has no such resource. Raises for a resource tree that does not hold together.
std::optional<std::span<const std::uint8_t>> FindResourceById(std::span<const std::uint8_t> file,
                                                              const Headers& headers,
                                                              std::uint16_t type, std::uint16_t id);

}  // namespace pe
