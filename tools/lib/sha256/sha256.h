// SHA-256 (FIPS 180-4), for the hash column of the listing. sha256_blocks.h holds the
// compression function, on the x86 SHA extensions where the processor has them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace sha256 {

class Sha256 {
 public:
  Sha256();
  void Update(std::span<const std::uint8_t> bytes);
  // The digest of everything given so far. The object is spent afterwards.
  std::array<std::uint8_t, 32> Finish();

 private:
  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;  // bytes
};

// The digest of `bytes` in lower-case hex, as sha256sum prints it.
std::string Hex(std::span<const std::uint8_t> bytes);

}  // namespace sha256
