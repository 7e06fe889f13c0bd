/*
 * Checks installer entries against the files at their places in a folder, or writes them there.
 * `Difference` tests one entry's file in order: present, a readable regular file, the same size,
 * then byte for byte. `VerifyEntries` first makes sure the folder is a directory, then reports
 * every entry that differs, not just the first. `ExtractEntries` creates each entry's parent
 * folder and writes the entry over whatever is there.
 */
#include "inspect/game_folder.h"

#include <algorithm>
#include <stdexcept>

#include "mkform/payload_folder.h"

namespace inspect {

namespace {

using fileio::Kind;
using fileio::Path;

// What differs between entry `index` and its file in `dir`, or "" when they match.
std::string Difference(const InstallerContents& contents, const Path& dir, int index) {
  const Path path = payloadfolder::EntryPath(dir, index);
  const std::span<const std::uint8_t> entry = contents.entries[static_cast<std::size_t>(index)];
  const std::string entry_name = "entry " + std::to_string(index);
  const std::string folder = fileio::Text(dir);
  const Kind kind = fileio::KindOf(path);
  if (kind == Kind::kMissing) return "missing in " + folder;
  fileio::Bytes bytes;
  try {
    // Anything that is not a plain file is thrown here, so it gets the same message as a file that
    // fails to read.
    if (kind != Kind::kFile) throw std::runtime_error("");
    bytes = fileio::Read(path);
  } catch (const std::runtime_error&) {
    return "not a readable file in " + folder;
  }
  // Sizes are compared first, so `std::mismatch` below never reads past the end of `entry`.
  if (bytes.size() != entry.size()) {
    return "size differs: " + folder + " has " + std::to_string(bytes.size()) + " bytes, " +
           entry_name + " has " + std::to_string(entry.size());
  }
  const auto mismatch = std::mismatch(bytes.begin(), bytes.end(), entry.begin());
  if (mismatch.first != bytes.end()) {
    // The offset counts from zero: if the file and the entry first differ at their third byte,
    // this reports byte 2.
    return "content differs from " + entry_name + " at byte " +
           std::to_string(mismatch.first - bytes.begin());
  }
  return "";
}

}  // namespace

bool VerifyEntries(std::ostream& out, const InstallerContents& contents, const Path& dir) {
  const Kind kind = fileio::KindOf(dir);
  if (kind != Kind::kDirectory) {
    out << "verify: payload directory " << fileio::Text(dir)
        << (kind != Kind::kMissing ? " is not a directory\n" : " does not exist\n");
    return false;
  }
  bool all_match = true;
  for (int i = 0; i < container::kEntryCount; ++i) {
    const std::string difference = Difference(contents, dir, i);
    // A difference does not stop the loop, so every differing entry gets its own line.
    if (difference.empty()) continue;
    out << "verify: " << payloadfolder::FolderPath(i) << ": " << difference << "\n";
    all_match = false;
  }
  if (all_match) out << "verify: all four entries match " << fileio::Text(dir) << "\n";
  return all_match;
}

void ExtractEntries(std::ostream& out, const InstallerContents& contents, const Path& dir) {
  for (int i = 0; i < container::kEntryCount; ++i) {
    const Path path = payloadfolder::EntryPath(dir, i);
    fileio::CreateDirectories(path.parent_path());
    const std::span<const std::uint8_t> entry = contents.entries[static_cast<std::size_t>(i)];
    fileio::Write(path, entry);
    out << "extract: wrote " << fileio::Text(path) << ", " << entry.size() << " bytes\n";
  }
}

}  // namespace inspect
