/*
 * Finds, checks, reads, compares and writes the payload's files under a folder, each at its
 * TargetFiles place and found the way Windows finds names. PayloadFolder's constructor does every
 * check before any byte is read, in a fixed order: the folder itself, then every missing file,
 * then every unreadable file, then the total size against kEntryAreaBytes. Each check gathers all
 * the offending names into one error. ReadPayloadFolder sizes each buffer from Sizes() and reads
 * straight into it. WriteEntries runs CheckEntryPlaces over all entries before it writes the first
 * one.
 */
#include "payloadfolder/payload_folder.h"

#include <algorithm>

#include "files/windows_names.h"
#include "patch/patch.h"
#include "toolerror/tool_error.h"

namespace payloadfolder {
namespace {

using files::Kind;

// Joins names with ", ", e.g. {"Data/25", "Game.ini"} gives "Data/25, Game.ini"; no names give "".
std::string Listed(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

// The words every message uses for files that cannot be taken.
std::string Missing(const std::vector<std::string>& names) {
  return "missing " + Listed(names);
}

std::string Unreadable(const std::vector<std::string>& names) {
  return Listed(names) +
         (names.size() == 1 ? " is not a readable file" : " are not readable files");
}

// Returns only for a directory; a missing path and any other kind get different messages with the
// same hint.
void RequireFolder(const Path& dir) {
  const std::string what_to_do =
      ": name the folder laid out like the game (Duskhollow.exe, Data/tutorial, Data/25, "
      "Game.ini)";
  switch (files::KindOf(dir)) {
    case Kind::kDirectory:
      return;
    case Kind::kMissing:
      throw toolerror::Error(files::Text(dir), "no such folder" + what_to_do);
    default:
      throw toolerror::Error(files::Text(dir), "is not a folder" + what_to_do);
  }
}

// What differs between entry `index` and its file in `dir`, or "" when they match.
std::string Difference(std::span<const std::uint8_t> entry, const Path& dir, int index) {
  // A missing file is reported before anything is opened; a non-file and a failed read both come
  // out as "not a readable file".
  const Path path = FindEntry(dir, index);
  const std::string name = FolderPath(index);
  const Kind kind = files::KindOf(path);
  if (kind == Kind::kMissing) return Missing({name});
  Bytes bytes;
  try {
    if (kind != Kind::kFile) return Unreadable({name});
    bytes = files::Read(path);
  } catch (const toolerror::Error&) {
    return Unreadable({name});
  }
  const std::string entry_name = "entry " + std::to_string(index);
  // Sizes are compared first, so std::mismatch, which walks only the length of `bytes`, never runs
  // past the end of `entry`.
  if (bytes.size() != entry.size()) {
    return name + " has " + std::to_string(bytes.size()) + " bytes, " + entry_name + " has " +
           std::to_string(entry.size());
  }
  // The reported byte is zero-based: files that differ in their first byte give "at byte 0".
  const auto mismatch = std::mismatch(bytes.begin(), bytes.end(), entry.begin());
  if (mismatch.first != bytes.end()) {
    return name + " differs from " + entry_name + " at byte " +
           std::to_string(mismatch.first - bytes.begin());
  }
  return "";
}

}  // namespace

std::string FolderPath(int index) {
  // TargetFiles spells places with '\', e.g. "Data\25" becomes "Data/25".
  std::string path(TargetFiles[index]);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

Path EntryPath(const Path& dir, int index) {
  // make_preferred turns the '/' back into the host's separator, so on Windows the path holds '\'.
  return (dir / FolderPath(index)).make_preferred();
}

Path FindEntry(const Path& dir, int index) {
  return files::FindAsWindows(dir, FolderPath(index));
}

PayloadFolder::PayloadFolder(const Path& dir) : dir_(dir) {
  const std::string name = files::Text(dir);
  RequireFolder(dir);

  // Every entry is looked up before throwing, so one message names all the missing files.
  std::vector<std::string> missing;
  for (int i = 0; i < container::kEntryCount; ++i) {
    paths_[i] = FindEntry(dir, i);
    if (files::KindOf(paths_[i]) == Kind::kMissing) missing.push_back(FolderPath(i));
  }
  if (!missing.empty()) throw toolerror::Error(name, Missing(missing));

  // Opened and measured before anything is read, so a folder of huge files fails at once.
  std::vector<std::string> unreadable;
  for (int i = 0; i < container::kEntryCount; ++i) {
    const Path& path = paths_[i];
    if (files::KindOf(path) == Kind::kFile) {
      try {
        // A file that opens and is measured skips the push below through `continue`; a non-file or
        // a failed open falls through to it.
        files_[i] = std::make_unique<files::Reader>(path);
        sizes_[i] = files_[i]->Size();
        continue;
      } catch (const toolerror::Error&) {
        // Said below, with the others that cannot be read.
      }
    }
    unreadable.push_back(FolderPath(i));
  }
  if (!unreadable.empty()) throw toolerror::Error(name, Unreadable(unreadable));

  // Summed in 64 bits. The message gives each file's size next to the total, so it is plain which
  // file is too large.
  std::int64_t total = 0;
  std::string each;
  for (int i = 0; i < container::kEntryCount; ++i) {
    total += sizes_[i];
    each += (i == 0 ? "" : " + ") + FolderPath(i) + " " + files::Grouped(sizes_[i]);
  }
  if (total > container::kEntryAreaBytes) {
    throw toolerror::Error(name, "the four files take " + files::Grouped(total) + " bytes (" +
                                     each + "); the installer holds at most " +
                                     files::Grouped(container::kEntryAreaBytes));
  }
}

PayloadFolder::~PayloadFolder() = default;

// Rethrows the reader's error under the folder's name and the file's place, keeping the reader's
// reason in parentheses.
void PayloadFolder::Read(int index, std::span<std::uint8_t> into) {
  try {
    files_[static_cast<std::size_t>(index)]->ReadExactly(into);
  } catch (const toolerror::Error& error) {
    throw toolerror::Error(files::Text(dir_),
                           Unreadable({FolderPath(index)}) + " (" + error.what() + ")");
  }
}

std::array<Bytes, container::kEntryCount> ReadPayloadFolder(const Path& dir) {
  PayloadFolder folder(dir);
  std::array<Bytes, container::kEntryCount> entries;
  for (int i = 0; i < container::kEntryCount; ++i) {
    // Each buffer takes the size measured when the file was opened.
    entries[i].resize(static_cast<std::size_t>(folder.Sizes()[i]));
    folder.Read(i, entries[i]);
  }
  return entries;
}

std::vector<std::string> Differences(const EntryViews& entries, const Path& dir) {
  // Only a folder that is not a folder throws; each file's problem becomes one line prefixed with
  // the folder.
  RequireFolder(dir);
  std::vector<std::string> lines;
  for (int i = 0; i < container::kEntryCount; ++i) {
    const std::string difference = Difference(entries[static_cast<std::size_t>(i)], dir, i);
    if (!difference.empty()) lines.push_back(files::Text(dir) + ": " + difference);
  }
  return lines;
}

Path EntryPlace(const Path& dir, int index) {
  return files::FindRelativeAsWindows(dir, FolderPath(index));
}

void CheckEntryPlaces(const Path& dir) {
  // Every place is checked before WriteEntries writes any, so a refusal for the last entry leaves
  // the first ones unwritten.
  for (int i = 0; i < container::kEntryCount; ++i) {
    const Path place = EntryPlace(dir, i);
    files::CheckFoldersWithin(dir, place.parent_path());
    files::CheckWritable(dir / place);
  }
}

void WriteEntries(std::ostream& out, const EntryViews& entries, const Path& dir) {
  CheckEntryPlaces(dir);
  for (int i = 0; i < container::kEntryCount; ++i) {
    // Found anew: a folder made for an entry before is found for the next one.
    const Path place = EntryPlace(dir, i);
    const Path path = dir / place;
    // Looked up before the write, to choose between "replaced" and "wrote".
    const bool there = files::KindOfName(path) != Kind::kMissing;
    // Folders are created only within `dir`, e.g. Data/ for an entry in it.
    files::CreateFoldersWithin(dir, place.parent_path());
    const std::span<const std::uint8_t> entry = entries[static_cast<std::size_t>(i)];
    files::Write(path, entry);
    out << "extract: " << (there ? "replaced " : "wrote ") << files::Text(path) << ", "
        << entry.size() << " bytes\n";
  }
}

}  // namespace payloadfolder
