// Builds the stored main form with the payload container inside, byte for byte as the program
// reads it: the build's mkform, the kit's pack and the tests use it. Failures raise
// toolerror::Error.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "files/files.h"
#include "payload/container.h"

namespace formwriter {

using files::Bytes;
using Entries = std::array<Bytes, container::kEntryCount>;
using Sizes = std::array<std::int64_t, container::kEntryCount>;
using Places = std::array<std::span<std::uint8_t>, container::kEntryCount>;

// The Size of every record of a stub's directory: outside the entry area, so that the program
// refuses the container before any change (a Size of 0 would be a valid empty file).
constexpr std::int32_t kStubSize = -1;

// The 4,000,000-byte pixel block: the directory, the four entries back to back from offset 0 of
// the entry area, zeros after them. Throws when they do not fit.
Bytes BuildPixelBlock(const Entries& entries);

// The same in place, for entries of these sizes: writes the directory into `block` (4,000,000
// bytes) and zeros after the last entry, and gives where each entry's bytes go; the caller puts
// them there. Throws when they do not fit, before `block` is touched.
Places LayOutPixelBlock(std::span<std::uint8_t> block, const Sizes& sizes);

// A stub's pixel block: four records (Offset 0, Size kStubSize), zeros after them. It carries no
// patch; the kit's pack lays a payload out in it.
Bytes BuildStubPixelBlock();

// The 8-bit, 2000 x 2000, bottom-up BMP file around a pixel block of 4,000,000 bytes.
Bytes BuildBitmapFile(std::span<const std::uint8_t> pixel_block);

// A picture's stored data: class name, signed 32-bit length of the graphic's file, the file.
Bytes BuildPictureData(const std::string& class_name, std::span<const std::uint8_t> file);

// The stored form "TPF0": Form1 with its settings, its child Image1 whose "Picture.Data" is
// `picture_data`.
Bytes BuildStoredForm(std::span<const std::uint8_t> picture_data);

// All of it from four entries.
Bytes BuildFormResource(const Entries& entries);

// All of it around a stub's pixel block.
Bytes BuildStubFormResource();

// The deterministic sample entry `index` (0 to 3), with the size of the container as built.
Bytes SampleEntry(int index);

}  // namespace formwriter
