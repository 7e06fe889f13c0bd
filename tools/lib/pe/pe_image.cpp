/*
 * Reads the headers of a PE file from a byte span and finds resources in its resource tree. Each
 * field read goes through Fields, which checks the field's whole extent first and fails through
 * toolerror::Fail, naming the offset and byte count. ReadHeaders takes the DOS, COFF and optional
 * headers, the resource and certificate data directories, and the section table. MapRva turns an
 * RVA and a size into a span of the file, using the section whose file-backed part holds them.
 * FindResource and FindResourceById walk the resource tree (type, then name or id, then language)
 * inside the span MapRva gives for the resource directory, and return the data of the first
 * language.
 */
#include "pe/pe_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "forms/little_endian.h"

namespace pe {
namespace {

using toolerror::Fail;

// Sizes from the PE format. The two indices select data directories: 2 is the resource table and 4
// is the certificate table. In resource entries kHighBit marks a name string or a subdirectory.
constexpr std::uint64_t kDosHeaderBytes = 64;
constexpr std::uint64_t kSectionHeaderBytes = 40;
constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr int kResourceDirectory = 2;
constexpr int kCertificateTable = 4;

// Upper-case hex with a prefix, e.g. 0x14C gives "0x14C"; 24 chars hold "0x", 16 digits and the
// terminator.
std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// Little-endian fields of a byte range. Positions and counts are 64-bit: each is at most a 32-bit
// field plus a few small terms, so no sum wraps, and every read checks its whole extent first.
class Fields {
 public:
  Fields(std::span<const std::uint8_t> bytes, std::string name)
      : bytes_(bytes), name_(std::move(name)) {}

  // Tests at against the size first and then count against what is left, so at + count is never
  // computed and cannot wrap; e.g. with 100 bytes, at 96 and count 8 fails because 8 > 4.
  void Need(std::uint64_t at, std::uint64_t count, const std::string& what) const {
    if (at > bytes_.size() || count > bytes_.size() - at) {
      Fail(what + " at offset " + std::to_string(at) + " (" + std::to_string(count) +
           " bytes) runs past the end of " + name_ + " (" + std::to_string(bytes_.size()) +
           " bytes)");
    }
  }
  std::uint16_t U16(std::uint64_t at, const std::string& what) const {
    Need(at, 2, what);
    return LittleEndian16(bytes_.data() + at);
  }
  std::uint32_t U32(std::uint64_t at, const std::string& what) const {
    Need(at, 4, what);
    return LittleEndian32(bytes_.data() + at);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::string name_;
};

// Numeric ids of the standard Windows resource types; any other id is shown as "type N".
std::string TypeName(std::uint16_t type) {
  switch (type) {
    case 3:
      return "ICON";
    case 10:
      return "RCDATA";
    case 14:
      return "GROUP_ICON";
    case 24:
      return "MANIFEST";
    default:
      return "type " + std::to_string(type);
  }
}

struct DirectoryEntry {
  std::uint32_t name;    // high bit: offset of a name string; else a numeric id
  std::uint32_t target;  // high bit: offset of a subdirectory; else of a data entry
};

// A directory is a 16-byte header, with the counts of named and id entries at offsets 12 and 14,
// followed by 8-byte entries. For example 2 named and 3 id entries give 5 entries, 40 bytes from
// at + 16. All the entries are checked with a single Need before any is read.
std::vector<DirectoryEntry> ReadDirectory(const Fields& tree, std::uint64_t at,
                                          const std::string& what) {
  tree.Need(at, 16, what);
  const std::uint64_t count =
      std::uint64_t{tree.U16(at + 12, what)} + tree.U16(at + 14, what);  // named + numeric
  tree.Need(at + 16, 8 * count, what + "'s " + std::to_string(count) + " entries");
  std::vector<DirectoryEntry> entries;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t entry = at + 16 + 8 * i;
    entries.push_back({tree.U32(entry, what), tree.U32(entry + 4, what)});
  }
  return entries;
}

// The name is a 16-bit length followed by that many UTF-16 units. Its whole extent is checked
// before the lengths are compared. Only a–z are folded to upper case, on both sides. A unit above
// 0xFF never matches, since `wanted` is at most 255.
bool NameIs(const Fields& tree, std::uint32_t offset, std::string_view name) {
  const std::uint16_t length = tree.U16(offset, "resource name");
  tree.Need(std::uint64_t{offset} + 2, 2 * std::uint64_t{length}, "resource name");
  if (length != name.size()) return false;
  for (std::uint16_t i = 0; i < length; ++i) {
    std::uint16_t c = tree.U16(std::uint64_t{offset} + 2 + 2 * i, "resource name");
    if (c >= 'a' && c <= 'z') c = static_cast<std::uint16_t>(c - 'a' + 'A');
    char wanted = name[i];
    if (wanted >= 'a' && wanted <= 'z') wanted = static_cast<char>(wanted - 'a' + 'A');
    if (c != static_cast<unsigned char>(wanted)) return false;
  }
  return true;
}

}  // namespace

// E.g. "PE32+ x86-64"; a machine not listed gives "PE32 machine 0x1234".
std::string Describe(const Headers& headers) {
  std::string machine;
  switch (headers.machine) {
    case kMachineI386:
      machine = "i386";
      break;
    case kMachineAmd64:
      machine = "x86-64";
      break;
    case 0xAA64:
      machine = "arm64";
      break;
    default:
      machine = "machine " + Hex(headers.machine);
  }
  return (headers.pe32_plus ? "PE32+ " : "PE32 ") + machine;
}

Headers ReadHeaders(std::span<const std::uint8_t> file) {
  // All 64 bytes are required because the PE header's offset is read at 0x3C.
  if (file.size() < kDosHeaderBytes) {
    Fail("not a PE file: " + std::to_string(file.size()) +
         " bytes cannot hold the 64-byte DOS header");
  }
  if (file[0] != 'M' || file[1] != 'Z') Fail("not a PE file: no MZ signature");
  const Fields in(file, "the file");
  Headers headers;

  const std::uint64_t pe = in.U32(0x3C, "PE header offset");
  // 24 bytes: the 4-byte signature plus the 20-byte COFF file header.
  in.Need(pe, 24, "PE header");
  if (std::memcmp(file.data() + pe, "PE\0\0", 4) != 0) {
    Fail("not a PE file: no PE signature at offset " + std::to_string(pe));
  }
  const std::uint64_t coff = pe + 4;
  headers.machine = in.U16(coff, "machine");
  // COFF fields: machine at +0, section count at +2, optional header size at +16, characteristics
  // at +18. The position of characteristics is kept so the field can be found again.
  headers.characteristics_at = coff + 18;
  headers.characteristics = in.U16(headers.characteristics_at, "file header");
  const std::uint16_t section_count = in.U16(coff + 2, "section count");
  const std::uint16_t optional_size = in.U16(coff + 16, "optional header size");

  // The optional header follows the 20-byte COFF header. All optional_size bytes must lie in the
  // file, and the magic needs at least 2 of them.
  const std::uint64_t optional = coff + 20;
  in.Need(optional, optional_size, "optional header");
  if (optional_size < 2) Fail("optional header of " + std::to_string(optional_size) + " bytes");
  const std::uint16_t magic = in.U16(optional, "optional header magic");
  if (magic != 0x10B && magic != 0x20B) Fail("unknown optional header magic " + Hex(magic));
  headers.pe32_plus = magic == 0x20B;
  // Where the data directories start; the count of them is the field just before.
  const std::uint64_t directories = headers.pe32_plus ? 112 : 96;
  // The data directories start at 96 in PE32 and at 112 in PE32+, and NumberOfRvaAndSizes is the 4
  // bytes just before them.
  if (optional_size < directories) {
    Fail("optional header of " + std::to_string(optional_size) + " bytes is shorter than the " +
         std::to_string(directories) + " its fields take");
  }
  // SizeOfHeaders (60), CheckSum (64) and Subsystem (68) sit at the same offsets in both formats.
  headers.size_of_headers = in.U32(optional + 60, "SizeOfHeaders");
  headers.subsystem = in.U16(optional + 68, "subsystem");
  const std::uint32_t directory_count = in.U32(optional + directories - 4, "directory count");
  // Gives a zero address and size for an index at or past directory_count, or for an entry that
  // does not fit in optional_size; e.g. with directory_count 3 there is no certificate table.
  const auto directory = [&](int index) -> DataDirectory {
    const std::uint64_t at = directories + 8 * static_cast<std::uint64_t>(index);
    if (static_cast<std::uint32_t>(index) >= directory_count || at + 8 > optional_size) return {};
    return {in.U32(optional + at, "data directory"), in.U32(optional + at + 4, "data directory")};
  };
  headers.resources = directory(kResourceDirectory);
  headers.certificates = directory(kCertificateTable);
  headers.checksum_at = optional + 64;  // the same place in PE32 and PE32+
  // Set only under the lambda's own conditions, so the position is recorded only when the entry is
  // really there.
  if (kCertificateTable < directory_count &&
      directories + 8 * kCertificateTable + 8 <= optional_size) {
    headers.certificate_entry_at = optional + directories + 8 * kCertificateTable;
  }

  // The section table starts where the optional header ends, at optional_size and not at a fixed
  // offset.
  const std::uint64_t table = optional + optional_size;
  in.Need(table, kSectionHeaderBytes * section_count,
          "section table of " + std::to_string(section_count) + " sections");
  for (std::uint64_t i = 0; i < section_count; ++i) {
    const std::uint64_t at = table + kSectionHeaderBytes * i;
    Section section;
    section.header_at = at;
    // The name is 8 bytes, NUL-padded; a full 8-character name has no NUL, and find stops at name
    // + 8. The extent was already checked by the Need above.
    const char* name = reinterpret_cast<const char*>(file.data() + at);
    section.name.assign(name, std::find(name, name + 8, '\0'));
    section.virtual_size = in.U32(at + 8, "section header");
    section.virtual_address = in.U32(at + 12, "section header");
    section.raw_size = in.U32(at + 16, "section header");
    section.raw_offset = in.U32(at + 20, "section header");
    section.characteristics = in.U32(at + 36, "section header");
    // Only sections with raw data have their file extent checked.
    if (section.raw_size != 0) {
      in.Need(section.raw_offset, section.raw_size, "data of section " + section.name);
    }
    headers.sections.push_back(std::move(section));
  }
  // A signature is appended after the sections; a file cut inside it is cut all the same.
  if (headers.certificates.size != 0) {
    // The certificate table's address is checked as a file offset, not mapped through a section.
    in.Need(headers.certificates.address, headers.certificates.size, "certificate table");
  }
  return headers;
}

std::span<const std::uint8_t> MapRva(std::span<const std::uint8_t> file, const Headers& headers,
                                     std::uint32_t rva, std::uint32_t size,
                                     const std::string& what) {
  for (const Section& section : headers.sections) {
    // Past its virtual size a section is not mapped; past its raw size it is zeros, not file.
    const std::uint64_t limit = section.virtual_size == 0
                                    ? section.raw_size
                                    : std::min(section.virtual_size, section.raw_size);
    // The subtraction comes only after rva >= virtual_address, so it cannot wrap. E.g. VA 0x1000,
    // virtual size 0x300, raw size 0x400 give limit 0x300; RVA 0x12F0 with 0x20 bytes has into
    // 0x2F0, and 0x310 > 0x300 fails.
    if (rva < section.virtual_address || rva - section.virtual_address >= limit) continue;
    const std::uint64_t into = rva - section.virtual_address;
    if (into + size > limit) {
      Fail(what + " (RVA " + Hex(rva) + ", " + std::to_string(size) +
           " bytes) runs past the end of section " + section.name);
    }
    const std::uint64_t at = section.raw_offset + into;
    // The span is taken only after its extent has been checked against `file` itself.
    Fields(file, "the file").Need(at, size, what);
    return file.subspan(static_cast<std::size_t>(at), size);
  }
  Fail(what + " (RVA " + Hex(rva) + ") lies in no section's data");
}

namespace {

// The offset of the directory of the resource type `type` in the tree; none when the image has
// no resource of that type.
std::optional<std::uint32_t> FindType(const Fields& tree, std::uint16_t type) {
  // The type directory sits at offset 0 of the tree. Comparing `name` with a 16-bit type matches
  // only id entries, since a named entry has the high bit set.
  for (const DirectoryEntry& entry : ReadDirectory(tree, 0, "resource type directory")) {
    if (entry.name == type) {
      if ((entry.target & kHighBit) == 0) {
        Fail(TypeName(type) + " entry of the resource directory is not a directory");
      }
      return entry.target & ~kHighBit;
    }
  }
  return std::nullopt;
}

// The data of the first language under the resource entry `by_name`, called `resource`.
std::span<const std::uint8_t> FirstLanguage(std::span<const std::uint8_t> file,
                                            const Headers& headers, const Fields& tree,
                                            const DirectoryEntry& by_name,
                                            const std::string& resource) {
  // The 16-byte data entry holds an RVA and a size. The RVA is relative to the image, not the
  // tree, so it is mapped through MapRva.
  if ((by_name.target & kHighBit) == 0) Fail(resource + " entry is not a directory");
  const std::vector<DirectoryEntry> languages =
      ReadDirectory(tree, by_name.target & ~kHighBit, resource + " language directory");
  if (languages.empty()) Fail(resource + " has no language");
  const DirectoryEntry& first = languages.front();
  if ((first.target & kHighBit) != 0) Fail(resource + "'s language entry is not a data entry");

  const std::string entry = resource + " data entry";
  tree.Need(first.target, 16, entry);
  return MapRva(file, headers, tree.U32(first.target, entry), tree.U32(first.target + 4, entry),
                resource + " data");
}

// Every offset used inside the tree is measured from the directory's start and checked against the
// directory's size.
Fields ResourceTree(std::span<const std::uint8_t> file, const Headers& headers) {
  return Fields(MapRva(file, headers, headers.resources.address, headers.resources.size,
                       "resource directory"),
                "the resource directory");
}

// A zero address or a zero size both count as having no resource directory.
bool HasResources(const Headers& headers) {
  return headers.resources.address != 0 && headers.resources.size != 0;
}

}  // namespace

// Matches only named entries, with the ASCII case folding of NameIs. A missing directory, type or
// name throws.
std::span<const std::uint8_t> FindResource(std::span<const std::uint8_t> file,
                                           const Headers& headers, std::uint16_t type,
                                           std::string_view name) {
  if (!HasResources(headers)) Fail("no resource directory");
  const Fields tree = ResourceTree(file, headers);
  const std::string resource = TypeName(type) + " " + std::string(name);

  const std::optional<std::uint32_t> by_type = FindType(tree, type);
  if (!by_type) Fail("no " + TypeName(type) + " resources");

  const std::vector<DirectoryEntry> names =
      ReadDirectory(tree, *by_type, TypeName(type) + " directory");
  for (const DirectoryEntry& entry : names) {
    if ((entry.name & kHighBit) != 0 && NameIs(tree, entry.name & ~kHighBit, name)) {
      return FirstLanguage(file, headers, tree, entry, resource);
    }
  }
  Fail("no " + resource + " resource");
}

// Unlike FindResource, returns nullopt when the resource directory, the type or the id is absent;
// a malformed tree still throws.
std::optional<std::span<const std::uint8_t>> FindResourceById(std::span<const std::uint8_t> file,
                                                              const Headers& headers,
                                                              std::uint16_t type,
                                                              std::uint16_t id) {
  if (!HasResources(headers)) return std::nullopt;
  const Fields tree = ResourceTree(file, headers);
  const std::optional<std::uint32_t> by_type = FindType(tree, type);
  if (!by_type) return std::nullopt;
  const std::vector<DirectoryEntry> ids =
      ReadDirectory(tree, *by_type, TypeName(type) + " directory");
  for (const DirectoryEntry& entry : ids) {
    if (entry.name == id) {
      return FirstLanguage(file, headers, tree, entry, TypeName(type) + " " + std::to_string(id));
    }
  }
  return std::nullopt;
}

}  // namespace pe
