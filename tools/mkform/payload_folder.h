// The payload as a folder laid out like the game's installation: the four files the patch writes,
// at their places under the game directory. Any other file in the folder is not part of it, so a
// copy of a patched game folder serves.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "mkform/file_io.h"
#include "payload/container.h"

namespace payloadfolder {

using Bytes = std::vector<std::uint8_t>;
using fileio::Path;

// Entry `index`'s place in a folder on the host: its target in TargetFiles with '/' for '\'.
std::string FolderPath(int index);

// Entry `index`'s file in `dir`.
Path EntryPath(const Path& dir, int index);

// The four files of a folder, open and measured; read straight to where they go.
class PayloadFolder {
 public:
  // Throws std::runtime_error with one line that names the folder and what is wrong with it: the
  // folder or files missing, a file that cannot be read, or files that together exceed the
  // container's entry area. Nothing has been read then.
  explicit PayloadFolder(const Path& dir);
  ~PayloadFolder();

  const std::array<std::int64_t, container::kEntryCount>& Sizes() const { return sizes_; }
  // Reads entry `index`, all of it, into `into` (its size). Throws std::runtime_error naming the
  // folder and the file when it cannot.
  void Read(int index, std::span<std::uint8_t> into);

 private:
  Path dir_;
  std::array<std::unique_ptr<fileio::Reader>, container::kEntryCount> files_;
  std::array<std::int64_t, container::kEntryCount> sizes_{};
};

// The four files of `dir`, in entry order, with PayloadFolder's errors.
std::array<Bytes, container::kEntryCount> ReadPayloadFolder(const Path& dir);

}  // namespace payloadfolder
