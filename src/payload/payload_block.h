// The one way to find the payload: a loaded bitmap taken to its pixel block, and the block's
// directory records checked against its entry area. The program's extraction, its check before
// the first change, and the maintainer's tools all call these.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "payload/container.h"

class TBitmap;

// One record of the directory at the start of the pixel block.
struct TPayloadEntry {
  std::int32_t Offset;  // from the end of the directory
  std::int32_t Size;
};

// The pixel block of `bitmap`: from the start of its bottom row (scan line Height - 1) to the end
// of the pixel bytes it loaded, which are biSizeImage bytes, or stride x rows where that is 0.
// Empty where the bitmap cannot be the container: empty, or stored top-down.
std::span<const std::uint8_t> PayloadBlock(const TBitmap& bitmap);

// Whether `block` is long enough to hold the directory.
bool HoldsPayloadDirectory(std::span<const std::uint8_t> block);

// Record `index` (0 to 3) of the directory of a block that holds one.
TPayloadEntry PayloadRecord(std::span<const std::uint8_t> block, int index);

// The bytes of the entry that `record` describes, or nothing where it lies outside the entry area
// of `block` (a negative Offset or Size, or past the end).
std::optional<std::span<const std::uint8_t>> PayloadEntryBytes(std::span<const std::uint8_t> block,
                                                               TPayloadEntry record);

// Whether every record of the directory describes an entry inside the entry area.
bool PayloadDirectoryValid(std::span<const std::uint8_t> block);
