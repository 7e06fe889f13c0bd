// The payload as a folder laid out like the game's installation: the four files the patch writes,
// at their places under the game directory. Any other file in the folder is not part of it, so a
// copy of a patched game folder serves. Its files are found as Windows finds them, whatever their
// case (files/windows_names.h): a copy from a Windows disk may hold DATA/ or game.ini. Read,
// compared and written here alone, with one set of messages; every failure raises
// toolerror::Error "FOLDER: why".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "files/files.h"
#include "payload/container.h"

namespace payloadfolder {

using files::Bytes;
using files::Path;
using EntryViews = std::array<std::span<const std::uint8_t>, container::kEntryCount>;

// Entry `index`'s place in a folder on the host: its target in TargetFiles with '/' for '\'.
std::string FolderPath(int index);

// Where entry `index` is written in `dir`: its place as TargetFiles spells it.
Path EntryPath(const Path& dir, int index);

// Entry `index`'s file in `dir`, found whatever the case of its names. Throws naming `dir` and
// both names when two differ only in case.
Path FindEntry(const Path& dir, int index);

// The four files of a folder, open and measured; read straight to where they go.
class PayloadFolder {
 public:
  // Throws when the folder or files are missing, two names differ only in case, a file cannot
  // be read, or the files together exceed the container's entry area. Nothing has been read
  // then.
  explicit PayloadFolder(const Path& dir);
  ~PayloadFolder();

  const std::array<std::int64_t, container::kEntryCount>& Sizes() const { return sizes_; }
  // Entry `index`'s file, as it is named on disk.
  const Path& File(int index) const { return paths_[static_cast<std::size_t>(index)]; }
  // Reads entry `index`, all of it, into `into` (its size). Throws naming the file when it
  // cannot.
  void Read(int index, std::span<std::uint8_t> into);

 private:
  Path dir_;
  std::array<Path, container::kEntryCount> paths_;
  std::array<std::unique_ptr<files::Reader>, container::kEntryCount> files_;
  std::array<std::int64_t, container::kEntryCount> sizes_{};
};

// The four files of `dir`, in entry order, with PayloadFolder's errors.
std::array<Bytes, container::kEntryCount> ReadPayloadFolder(const Path& dir);

// How the files of `dir` differ from `entries`: one line per file that differs, each naming the
// folder ("DIR: missing Data/25", "DIR: Game.ini has 31 bytes, entry 3 has 30"); none when all
// four match. Throws when `dir` is not a folder.
std::vector<std::string> Differences(const EntryViews& entries, const Path& dir);

// Where entry `index` is written in `dir`, relative to it: at the names `dir` already has,
// whatever their case (DATA/25, game.ini), as Windows writes into them; as TargetFiles spells it
// where they are missing. Throws naming `dir` when two names differ only in case.
Path EntryPlace(const Path& dir, int index);

// Throws, before anything is written, what WriteEntries refuses: `dir` or its Data/ something
// else than a folder (Data/ a link included: nothing is written outside `dir`), two names that
// differ only in case, an entry's place a folder or a read-only file, or the name of its
// temporary file taken.
void CheckEntryPlaces(const Path& dir);

// Writes the entries at their places under `dir` (EntryPlace), creating it and Data/, with a
// line for each on `out` ("extract: wrote PATH, N bytes", or "extract: replaced PATH, N bytes"
// for a file that was there). Checks first (CheckEntryPlaces), so a refusal writes nothing;
// throws naming the path that cannot be written.
void WriteEntries(std::ostream& out, const EntryViews& entries, const Path& dir);

}  // namespace payloadfolder
