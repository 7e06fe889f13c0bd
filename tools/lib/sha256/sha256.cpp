/*
 * Computes SHA-256 incrementally. Update gathers input into 64-byte blocks and passes whole blocks
 * to Blocks. Finish feeds the padding through Update and writes the state out big-endian. Hex does
 * both for a single buffer. Blocks chooses the SHA-extension routine or PortableBlocks once, on
 * its first call.
 */
#include "sha256/sha256.h"

#include <algorithm>

#include "sha256/sha256_blocks.h"

namespace sha256 {
namespace {

// n must lie in 1..31, because a shift by 32 is undefined; the callers use 2 to 25.
constexpr std::uint32_t Rotr(std::uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}

// The compression function of this processor, chosen once.
void Blocks(std::uint32_t* state, const std::uint8_t* data, std::size_t count) {
  // The static is initialised on the first call only, so the CPU is probed once per process.
  static const bool sha_extensions = HasShaExtensions();
  if (sha_extensions) {
    ShaExtensionBlocks(state, data, count);
  } else {
    PortableBlocks(state, data, count);
  }
}

}  // namespace

void PortableBlocks(std::uint32_t* state, const std::uint8_t* data, std::size_t count) {
  // count is a number of whole 64-byte blocks; state is updated in place after each block.
  for (; count != 0; --count, data += 64) {
    std::array<std::uint32_t, 64> w;
    for (int i = 0; i < 16; ++i) {
      w[i] = std::uint32_t{data[4 * i]} << 24 | std::uint32_t{data[4 * i + 1]} << 16 |
             std::uint32_t{data[4 * i + 2]} << 8 | std::uint32_t{data[4 * i + 3]};
    }
    // Expands the 16 message words to the 64-word schedule.
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t s1 = Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25);
      const std::uint32_t choice = (e & f) ^ (~e & g);
      const std::uint32_t t1 = h + s1 + choice + kRound[i] + w[i];
      const std::uint32_t s0 = Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22);
      const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
      const std::uint32_t t2 = s0 + majority;
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    // Each working variable is added back into the state, modulo 2^32.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

Sha256::Sha256()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::Update(std::span<const std::uint8_t> bytes) {
  length_ += bytes.size();
  std::size_t at = 0;
  // A partly filled buffer is topped up first. With 10 bytes buffered and 20 new, it holds 30 and
  // the call returns without hashing anything.
  if (buffered_ != 0) {
    const std::size_t taken = std::min(bytes.size(), buffer_.size() - buffered_);
    std::copy_n(bytes.begin(), taken, buffer_.begin() + static_cast<std::ptrdiff_t>(buffered_));
    buffered_ += taken;
    at = taken;
    if (buffered_ < buffer_.size()) return;
    Blocks(state_.data(), buffer_.data(), 1);
    buffered_ = 0;
  }
  // Whole blocks are hashed straight from the input, and the remainder of under 64 bytes is kept.
  // For example, 150 bytes with an empty buffer hash 2 blocks and buffer 22.
  const std::size_t whole = (bytes.size() - at) / 64;
  Blocks(state_.data(), bytes.data() + at, whole);
  at += 64 * whole;
  std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), buffer_.begin());
  buffered_ = bytes.size() - at;
}

std::array<std::uint8_t, 32> Sha256::Finish() {
  // Taken before the padding's own Update adds to length_, so the encoded length covers only the
  // message.
  const std::uint64_t bits = length_ * 8;
  // A 1 bit, zeros up to 56 bytes into a block, then the length in bits, big-endian.
  std::array<std::uint8_t, 72> padding{};
  padding[0] = 0x80;
  // Makes buffered_ + zeros + 8 equal 64 or 128. With 20 buffered, zeros is 36 and one block is
  // hashed; with 60 buffered, zeros is 60 and two are hashed. The 72-byte array fits the largest
  // case, 56 buffered: 64 zeros plus 8 length bytes.
  const std::size_t zeros = (buffered_ < 56 ? 56 : 120) - buffered_;
  for (int i = 0; i < 8; ++i) padding[zeros + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  Update(std::span<const std::uint8_t>(padding.data(), zeros + 8));
  std::array<std::uint8_t, 32> digest;
  // Each state word is written most significant byte first.
  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < 4; ++k)
      digest[4 * i + k] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * k));
  }
  return digest;
}

std::string Hex(std::span<const std::uint8_t> bytes) {
  Sha256 hash;
  hash.Update(bytes);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t byte : hash.Finish()) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

}  // namespace sha256
