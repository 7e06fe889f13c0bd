/*
 * Checks an installer against what pack would make of the same entries. DifferencesFromPack copies
 * the installer's four entries into the given stub through PackEntries, drops the installer's own
 * signature, and compares the two images byte by byte. Differing bytes are grouped by the part of
 * the installer they fall in, as named by Layout from the parsed headers, resource and payload
 * views. Each part gets one line with its byte count and first offset. A signed installer's PE
 * checksum is left out of that comparison and accepted when it matches either pack's value or a
 * checksum over the signed file.
 */
#include "installer/verify.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "forms/little_endian.h"
#include "installer/pack.h"
#include "patch/patch.h"
#include "pe/pe_checksum.h"

namespace installer {
namespace {

// What the byte at `at` of an installer belongs to, by the installer's own layout.
class Layout {
 public:
  // contents_ is held by reference and its spans point into file, so both must outlive the Layout.
  Layout(std::span<const std::uint8_t> file, const Contents& contents)
      : file_(file), contents_(contents) {}

  // The tests run from narrow to wide so that each byte gets the most specific name: the checksum
  // within the headers, entries within the pixel block, the block within the stored form, and the
  // form within .rsrc.
  std::string PartOf(std::uint64_t at) const {
    const pe::Headers& pe = contents_.pe;
    if (at >= pe.checksum_at && at < pe.checksum_at + 4) return "the PE checksum";
    if (at < pe.size_of_headers) return "the headers";
    for (std::size_t i = 0; i < contents_.entries.size(); ++i) {
      if (Within(at, contents_.entries[i])) {
        return "entry " + std::to_string(i) + " (" + TargetFiles[i] + ")";
      }
    }
    if (Within(at, contents_.block)) {
      return "the payload's directory and the zeros after the four files (the pixel block)";
    }
    if (Within(at, contents_.resource)) {
      return "the stored form (RCDATA TFORM1) outside the pixel block";
    }
    for (const pe::Section& section : pe.sections) {
      // Comparing at - raw_offset with raw_size avoids adding raw_offset and raw_size.
      if (at < section.raw_offset || at - section.raw_offset >= section.raw_size) continue;
      if (section.name == ".text") return "the program's code (section .text)";
      if (section.name == ".rsrc") return "the resources (section .rsrc) outside the stored form";
      return "the program's section " + section.name;
    }
    return "the bytes outside the headers and the sections";
  }

 private:
  // An empty part holds no byte; that covers an empty entry, and all entries when the installer
  // carries no patch.
  bool Within(std::uint64_t at, std::span<const std::uint8_t> part) const {
    if (part.empty()) return false;
    // The start comes from where the view begins inside file_, so every view tested must point
    // into the same bytes as file_.
    const std::uint64_t start = static_cast<std::uint64_t>(part.data() - file_.data());
    return at >= start && at - start < part.size();
  }

  std::span<const std::uint8_t> file_;
  const Contents& contents_;
};

// Example: 4,001,463 gives "4,001,463 (0x3D0EB7)".
std::string Offset(std::uint64_t at) {
  char hex[24];
  std::snprintf(hex, sizeof hex, "0x%llX", static_cast<unsigned long long>(at));
  return files::Grouped(static_cast<std::int64_t>(at)) + " (" + hex + ")";
}

struct Part {
  std::string name;
  std::uint64_t count = 0;
  std::uint64_t first = 0;
};

// The parts in which `file` and `packed` differ over their common length, in file order of each
// part's first difference. `skip` is a field left out of the comparison.
std::vector<Part> DifferingParts(std::span<const std::uint8_t> file,
                                 std::span<const std::uint8_t> packed, const Layout& layout,
                                 std::uint64_t skip_at, std::uint64_t skip_bytes) {
  std::vector<Part> parts;
  const std::size_t common = std::min(file.size(), packed.size());
  constexpr std::size_t kChunk = 4096;
  // An equal 4096-byte chunk is skipped with one memcmp; only a chunk that differs is walked byte
  // by byte.
  for (std::size_t chunk = 0; chunk < common; chunk += kChunk) {
    const std::size_t length = std::min(kChunk, common - chunk);
    if (std::memcmp(file.data() + chunk, packed.data() + chunk, length) == 0) continue;
    for (std::size_t at = chunk; at < chunk + length; ++at) {
      // Bytes from skip_at up to skip_at + skip_bytes are ignored; with skip_bytes 0 none are.
      if (file[at] == packed[at] || (at >= skip_at && at - skip_at < skip_bytes)) continue;
      const std::string name = layout.PartOf(at);
      // Parts are looked up by name, so a part's first offset is the first differing byte met in
      // file order, and later bytes only add to its count.
      auto part = std::find_if(parts.begin(), parts.end(),
                               [&](const Part& known) { return known.name == name; });
      if (part == parts.end()) part = parts.insert(parts.end(), Part{name, 0, at});
      ++part->count;
    }
  }
  return parts;
}

// Example: 1 gives "1 byte" and 4096 gives "4,096 bytes".
std::string Bytes(std::uint64_t count) {
  return files::Grouped(static_cast<std::int64_t>(count)) + (count == 1 ? " byte" : " bytes");
}

}  // namespace

std::vector<std::string> DifferencesFromPack(const Installer& exe, const std::string& exe_name,
                                             files::Bytes stub, const std::string& stub_name) {
  const Contents& contents = exe.contents;
  std::vector<std::string> differences;

  // The entries it carries, packed into the stub as pack packs a folder's files.
  formwriter::Sizes sizes;
  std::int64_t total = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    sizes[i] = static_cast<std::int64_t>(contents.entries[i].size());
    total += sizes[i];
  }
  // Entries larger than the entry area would make LayOutPixelBlock throw, so the overflow is
  // reported as the only difference instead.
  if (total > container::kEntryAreaBytes) {
    differences.push_back("its four files take " + files::Grouped(total) +
                          " bytes, more than pack puts into an installer (" +
                          files::Grouped(container::kEntryAreaBytes) + ")");
    return differences;
  }
  PackNotes notes;
  const files::Bytes packed = PackEntries(
      std::move(stub), stub_name, sizes,
      [&](const formwriter::Places& places) {
        for (std::size_t i = 0; i < places.size(); ++i) {
          // Each place has the size given in sizes, so the copy fills it exactly.
          std::copy(contents.entries[i].begin(), contents.entries[i].end(), places[i].begin());
        }
      },
      notes);
  // The stub's headers are read from the packed image, because stub was moved into PackEntries.
  const pe::Headers stub_headers = pe::ReadHeaders(packed);
  if (DescribeMachine(stub_headers) != DescribeMachine(contents.pe)) {
    differences.push_back("it is an installer for " + DescribeMachine(contents.pe) +
                          ", the stub is for " + DescribeMachine(stub_headers));
  }

  // The file as pack would have left it: a signature and the padding a signer may put before it
  // (to a multiple of 8 bytes) apart.
  files::Bytes file = exe.file;
  // Drops the installer's signature and clears its certificate entry, as PackEntries did for a
  // signed stub, so those header bytes compare equal.
  const bool is_signed = RemoveSignature(file, contents.pe, exe_name);
  // A signer may pad the file to a multiple of 8 before the table, so up to 7 zero bytes past
  // pack's length are cut. Example: pack makes 4,100,001 bytes and the file without its signature
  // has 4,100,008 ending in 7 zeros, so those 7 are dropped.
  if (is_signed && file.size() > packed.size() && file.size() - packed.size() < 8 &&
      std::all_of(file.begin() + static_cast<std::ptrdiff_t>(packed.size()), file.end(),
                  [](std::uint8_t byte) { return byte == 0; })) {
    file.resize(packed.size());
  }
  // A length mismatch is reported, and the bytes are still compared over the common length.
  if (file.size() != packed.size()) {
    differences.push_back("it has " + files::Grouped(static_cast<std::int64_t>(file.size())) +
                          " bytes" + (is_signed ? " besides its signature" : "") +
                          ", what pack makes has " +
                          files::Grouped(static_cast<std::int64_t>(packed.size())));
  }

  // A signer sets the PE checksum anew over the signed file; one that does not leaves pack's. So
  // the checksum of a signed file is compared with both, apart from the other bytes.
  const std::uint64_t checksum_at = contents.pe.checksum_at;
  // Layout names bytes by the original file, whose views contents holds; the truncated copy has
  // the same offsets up to its end.
  const Layout layout(exe.file, contents);
  // For a signed file the 4 checksum bytes are left out here and judged separately below.
  for (const Part& part : DifferingParts(file, packed, layout, checksum_at, is_signed ? 4 : 0)) {
    std::string line = Bytes(part.count) + " in " + part.name + ", " +
                       (part.count == 1 ? "at offset " : "the first at offset ") +
                       Offset(part.first);
    if (part.name == "the PE checksum") {
      line +=
          ": it is not the checksum of the file's bytes, so a byte changed after pack wrote "
          "it (in the four files it carries, or elsewhere)";
    }
    differences.push_back(line);
  }
  // The guard keeps the 4-byte read inside the file. The field is accepted if it equals a checksum
  // over the signed file or pack's value at the same offset.
  if (is_signed && checksum_at + 4 <= exe.file.size()) {
    const std::uint32_t field = LittleEndian32(exe.file.data() + checksum_at);
    if (field != pe::Checksum(exe.file, checksum_at) &&
        field != LittleEndian32(packed.data() + checksum_at)) {
      differences.push_back(
          "the PE checksum, at offset " + Offset(checksum_at) +
          ": it is neither the signed file's nor the one pack wrote, so a byte changed after "
          "it was signed (in the four files it carries, in its signature, or elsewhere)");
    }
  }
  return differences;
}

}  // namespace installer
