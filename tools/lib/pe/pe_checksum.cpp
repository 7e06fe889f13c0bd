#include "pe/pe_checksum.h"

#include <cstring>

#include "toolerror/tool_error.h"

namespace pe {

std::uint32_t Checksum(std::span<const std::uint8_t> file, std::size_t checksum_at) {
  if (checksum_at > file.size() || file.size() - checksum_at < 4) {
    throw toolerror::Error("the CheckSum field lies outside the file");
  }
  // The file as little-endian 32-bit words, the last padded with zeros. Each is two 16-bit words,
  // and 2^16 is 1 modulo 2^16 - 1, so their sum folds to the same one's complement sum as the
  // 16-bit words'; in 64 bits it cannot overflow below 16 GiB. The compiler vectorises the loop.
  const std::size_t whole = file.size() & ~std::size_t{3};
  std::uint64_t sum = 0;
  for (std::size_t at = 0; at < whole; at += 4) {
    std::uint32_t word;
    std::memcpy(&word, file.data() + at, 4);  // x86 and arm are both little-endian
    sum += word;
  }
  for (std::size_t at = whole; at < file.size(); ++at) {
    sum += std::uint64_t{file[at]} << (8 * (at % 4));
  }
  // The field counts as zero: take away exactly what its bytes added.
  for (std::size_t at = checksum_at; at < checksum_at + 4; ++at) {
    sum -= std::uint64_t{file[at]} << (8 * (at % 4));
  }
  while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + file.size());
}

void SetChecksum(std::span<std::uint8_t> file, std::size_t checksum_at) {
  const std::uint32_t checksum = Checksum(file, checksum_at);
  for (std::size_t i = 0; i < 4; ++i) {
    file[checksum_at + i] = static_cast<std::uint8_t>(checksum >> (8 * i));
  }
}

}  // namespace pe
