// SHA-256's compression function over whole 64-byte blocks: the portable one, and one on the x86
// SHA extensions for processors that have them (several times faster on the 4 MB of a payload).
// sha256_x86.cpp or sha256_other.cpp holds the second, as CMake picks by processor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace inspect::sha256 {

void PortableBlocks(std::uint32_t* state, const std::uint8_t* data, std::size_t count);

// True when this processor has the SHA extensions and the SSE4.1 they are used with.
bool HasShaExtensions();

// Only where HasShaExtensions() is true.
void ShaExtensionBlocks(std::uint32_t* state, const std::uint8_t* data, std::size_t count);

}  // namespace inspect::sha256
