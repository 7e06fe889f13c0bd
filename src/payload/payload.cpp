#include "payload/payload.h"

#include <span>

#include "forms/exceptions.h"
#include "services/services.h"
#include "shell/form1.h"

TPayloadEntry PayloadDirectory[container::kEntryCount] = {};

namespace {

// The pixel block in place in the main form's picture; empty when there is no picture to read.
std::span<const std::uint8_t> FormPixelBlock() {
  if (Form1 == nullptr || Form1->Image1 == nullptr) return {};
  return PayloadBlock(*Form1->Image1->Picture.Bitmap());
}

}  // namespace

bool PayloadIntact() {
  return PayloadDirectoryValid(FormPixelBlock());
}

bool ExtractPayloadEntry(std::int32_t Index, const std::string& TargetPath) {
  if (Index < 0 || Index >= container::kEntryCount) return false;
  const std::span<const std::uint8_t> block = FormPixelBlock();
  if (!HoldsPayloadDirectory(block)) return false;

  // Read afresh on every call.
  for (int i = 0; i < container::kEntryCount; ++i) PayloadDirectory[i] = PayloadRecord(block, i);
  const std::optional<std::span<const std::uint8_t>> bytes =
      PayloadEntryBytes(block, PayloadDirectory[Index]);
  if (!bytes) return false;

  // A read-only or hidden target could be neither deleted nor replaced.
  SetNormalAttributes(TargetPath);
  RemoveFile(TargetPath);
  try {
    TFileStream file(TargetPath, TFileStream::fmCreate);
    // One write, straight from the picture's pixel memory.
    const std::int32_t size = PayloadDirectory[Index].Size;
    return file.Write(bytes->data(), size) == size;
  } catch (const EFCreateError&) {
    return false;
  }
}
