// SHA-256 blocks on processors without the x86 SHA extensions: the portable function only.
#include "sha256/sha256_blocks.h"

namespace sha256 {

bool HasShaExtensions() {
  return false;
}

void ShaExtensionBlocks(std::uint32_t* state, const std::uint8_t* data, std::size_t count) {
  PortableBlocks(state, data, count);
}

}  // namespace sha256
