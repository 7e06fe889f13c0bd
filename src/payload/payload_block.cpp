/*
 * Finds the payload in a loaded bitmap and reads its directory. PayloadBlock turns the bitmap into
 * a span that starts at its bottom scan line. HoldsPayloadDirectory must pass before PayloadRecord
 * reads any record, and PayloadEntryBytes checks each record against the entry area that follows
 * the directory. PayloadDirectoryValid applies that check to all four records, so a caller can
 * turn a block down before it changes anything.
 */
#include "payload/payload_block.h"

#include "forms/graphics.h"
#include "forms/little_endian.h"

std::span<const std::uint8_t> PayloadBlock(const TBitmap& bitmap) {
  // Only a bottom-up bitmap stores the bottom row first, so that the block runs on from it.
  if (bitmap.Empty() || bitmap.Height() <= 0 || !bitmap.BottomUp()) return {};
  const std::uint8_t* start = bitmap.ScanLine(bitmap.Height() - 1);
  const std::span<const std::uint8_t> pixels = bitmap.PixelMemory();
  // The bottom row's address minus the start of pixel memory gives its offset, so the span runs
  // from that row to the last loaded byte.
  return pixels.subspan(static_cast<std::size_t>(start - pixels.data()));
}

bool HoldsPayloadDirectory(std::span<const std::uint8_t> block) {
  return block.size() >= static_cast<std::size_t>(container::kDirectoryBytes);
}

TPayloadEntry PayloadRecord(std::span<const std::uint8_t> block, int index) {
  // Each record is 8 bytes, Offset then Size, little-endian: index 2 reads bytes 16 to 23. The
  // caller keeps index in range and the block long enough, since nothing is checked here.
  const std::uint8_t* record = block.data() + 8 * index;
  return {static_cast<std::int32_t>(LittleEndian32(record)),
          static_cast<std::int32_t>(LittleEndian32(record + 4))};
}

std::optional<std::span<const std::uint8_t>> PayloadEntryBytes(std::span<const std::uint8_t> block,
                                                               TPayloadEntry record) {
  if (!HoldsPayloadDirectory(block)) return std::nullopt;
  const std::int64_t area = static_cast<std::int64_t>(block.size()) - container::kDirectoryBytes;
  // The sum is taken in 64 bits so that Offset + Size cannot wrap. With a 1000-byte area, Offset
  // 900 and Size 100 pass, but Size 101 fails.
  if (record.Offset < 0 || record.Size < 0 || std::int64_t{record.Offset} + record.Size > area) {
    return std::nullopt;
  }
  return block.subspan(static_cast<std::size_t>(container::kDirectoryBytes) +
                           static_cast<std::size_t>(record.Offset),
                       static_cast<std::size_t>(record.Size));
}

bool PayloadDirectoryValid(std::span<const std::uint8_t> block) {
  if (!HoldsPayloadDirectory(block)) return false;
  for (int i = 0; i < container::kEntryCount; ++i) {
    if (!PayloadEntryBytes(block, PayloadRecord(block, i))) return false;
  }
  return true;
}
