// What a built installer carries, read from its file: the stored main form in RCDATA "TFORM1",
// Image1's bitmap, and the four payload entries in its pixel block, found by the program's own
// step (payload/payload_block.h), so that the tools take exactly the entries the program takes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "files/files.h"
#include "payload/container.h"
#include "pe/pe_image.h"

namespace installer {

using Entries = std::array<std::span<const std::uint8_t>, container::kEntryCount>;

struct Contents {
  pe::Headers pe;
  std::size_t resource_bytes = 0;
  std::string form_name;
  std::string form_class;
  int width = 0;
  int height = 0;
  int bit_count = 0;
  // Views into the file given to Read: the pixel block, and the entries in it.
  std::span<const std::uint8_t> block;
  Entries entries;
  // Why the installer carries no patch (a record outside the entry area, as a stub's directory
  // has); empty when it carries one, and only then are the entries set.
  std::string no_patch;

  bool CarriesPatch() const { return no_patch.empty(); }
};

// Raises toolerror::Error with one line saying what is wrong: the PE image, the resource, the
// stored form, the bitmap or a pixel block too short for the directory.
Contents Read(std::span<const std::uint8_t> file);

// An installer read whole from its file, and what it carries (views into `file`).
struct Installer {
  files::Bytes file;
  Contents contents;
};

// Reads `path` as an installer of this project. Throws "PATH: why": that it cannot be read, or
// "not an installer of this project: why".
Installer ReadFile(const files::Path& path);

// As ReadFile, and refuses an installer that carries no patch: "PATH: carries no patch: why".
Installer ReadPatch(const files::Path& path);

}  // namespace installer
