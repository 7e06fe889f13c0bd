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
  // Whether a manifest declares the rights it needs: the kit's elevated stub's does (at every
  // start); the plain stub has none and asks only where the game's folder needs the rights.
  bool elevated = false;
  std::size_t resource_bytes = 0;
  // A view into the file given to Read: RCDATA TFORM1, the stored form.
  std::span<const std::uint8_t> resource;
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
  // Every record is a stub's (Offset 0, Size -1): the kit's stubs, which carry no patch on
  // purpose, not an installer whose directory is broken.
  bool stub = false;

  bool CarriesPatch() const { return no_patch.empty(); }
  bool Signed() const { return pe.certificates.size != 0; }
};

// What an installer is, in a few words for the listing and verify: "plain stub (asks for
// administrator rights only where needed)" or "elevated stub (asks for administrator rights at
// every start)".
std::string DescribeStub(const Contents& contents);

// The kit's folder of the stub an installer is made from: "stub" or "stub-elevated".
std::string StubFolder(const Contents& contents);

// "i686" or "x86-64", or what pe::Describe says of another machine.
std::string DescribeMachine(const pe::Headers& headers);

// Why verify and extract refuse an installer that carries no patch, after "FILE: ": for a stub
// "carries no patch: it is a stub: pack it with a folder (...)".
std::string NoPatchRefusal(const Contents& contents);

// Raises toolerror::Error with one line saying what is wrong: the PE image, the resource, the
// stored form, the bitmap or a pixel block too short for the directory.
Contents Read(std::span<const std::uint8_t> file);

// An installer read whole from its file, and what it carries (views into `file`).
struct Installer {
  files::Bytes file;
  Contents contents;
};

// Reads `path` as an installer of this project. Throws "PATH: why": that it cannot be read, or
// "not an installer of this project: why (what is one)".
Installer ReadFile(const files::Path& path);

// As ReadFile, and refuses an installer that carries no patch: "PATH: " + NoPatchRefusal.
Installer ReadPatch(const files::Path& path);

}  // namespace installer
