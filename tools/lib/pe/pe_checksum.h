// The PE image checksum (the optional header's CheckSum field): the 16-bit one's complement sum
// of the file with the field itself counted as zero, plus the file's length. Windows checks it
// for drivers only, but signing tools and scanners read it, so the last link step and the kit
// both set it, with this one function, so that what they write is the same byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pe {

// The checksum of `file` whose CheckSum field lies at `checksum_at`. Raises toolerror::Error when
// the field lies outside the file.
std::uint32_t Checksum(std::span<const std::uint8_t> file, std::size_t checksum_at);

// Writes Checksum(file, checksum_at) into the field, little-endian.
void SetChecksum(std::span<std::uint8_t> file, std::size_t checksum_at);

}  // namespace pe
