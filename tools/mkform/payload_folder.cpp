/*
 * Reads a payload folder in two phases. The constructor checks that the folder and every entry
 * exist, opens and measures each file, and checks that their sizes fit the entry area, all before
 * any content is read. Read then fills a caller's buffer from an opened file, and
 * ReadPayloadFolder combines the two into owned vectors. Errors are collected across entries, so a
 * single message names every missing or unreadable file.
 */
#include "mkform/payload_folder.h"

#include <stdexcept>

#include "patch/patch.h"

namespace payloadfolder {

namespace {

std::string Listed(const std::vector<std::string>& names) {
  std::string out;
  // The separator is skipped while out is empty, so {"a", "b"} gives "a, b".
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

}  // namespace

std::string FolderPath(int index) {
  std::string path(TargetFiles[index]);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

Path EntryPath(const Path& dir, int index) {
  // make_preferred turns the '/' separators into the host's native ones.
  return (dir / FolderPath(index)).make_preferred();
}

PayloadFolder::PayloadFolder(const Path& dir) : dir_(dir) {
  const std::string name = fileio::Text(dir);
  const auto fail = [&name](const std::string& what) {
    throw std::runtime_error(name + ": " + what);
  };
  // Any kind other than missing or directory is reported as not a directory.
  switch (fileio::KindOf(dir)) {
    case fileio::Kind::kMissing:
      throw std::runtime_error("payload directory " + name + " does not exist");
    case fileio::Kind::kDirectory:
      break;
    default:
      throw std::runtime_error("payload directory " + name + " is not a directory");
  }

  std::vector<std::string> missing;
  for (int i = 0; i < container::kEntryCount; ++i) {
    if (fileio::KindOf(EntryPath(dir, i)) == fileio::Kind::kMissing)
      missing.push_back(FolderPath(i));
  }
  if (!missing.empty()) fail("missing " + Listed(missing));

  // Opened and measured before anything is read, so a folder of huge files fails at once.
  std::vector<std::string> unreadable;
  for (int i = 0; i < container::kEntryCount; ++i) {
    const Path path = EntryPath(dir, i);
    try {
      // An entry that exists but is not a regular file takes the same path as one that fails to
      // open: the empty throw lands in the catch below.
      if (fileio::KindOf(path) != fileio::Kind::kFile) throw std::runtime_error("");
      files_[i] = std::make_unique<fileio::Reader>(path);
      sizes_[i] = files_[i]->Size();
    } catch (const std::runtime_error&) {
      unreadable.push_back(FolderPath(i));
    }
  }
  if (unreadable.size() == 1) fail(unreadable[0] + " is not a readable file");
  if (!unreadable.empty()) fail(Listed(unreadable) + " are not readable files");

  // Sizes are summed in 64 bits, so four large files cannot wrap the total before the comparison.
  // A total equal to kEntryAreaBytes passes; one byte more fails.
  std::int64_t total = 0;
  std::string each;
  for (int i = 0; i < container::kEntryCount; ++i) {
    total += sizes_[i];
    each += (i == 0 ? "" : " + ") + FolderPath(i) + " " + fileio::Grouped(sizes_[i]);
  }
  if (total > container::kEntryAreaBytes) {
    fail("the four files take " + fileio::Grouped(total) + " bytes (" + each +
         "); the installer holds at most " + fileio::Grouped(container::kEntryAreaBytes));
  }
}

PayloadFolder::~PayloadFolder() = default;

void PayloadFolder::Read(int index, std::span<std::uint8_t> into) {
  try {
    // The reader's message is kept in parentheses after the folder and the entry's path.
    files_[static_cast<std::size_t>(index)]->ReadExactly(into);
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(fileio::Text(dir_) + ": " + FolderPath(index) +
                             " is not a readable file (" + error.what() + ")");
  }
}

std::array<Bytes, container::kEntryCount> ReadPayloadFolder(const Path& dir) {
  PayloadFolder folder(dir);
  std::array<Bytes, container::kEntryCount> entries;
  for (int i = 0; i < container::kEntryCount; ++i) {
    // Each vector is sized from the constructor's measurement; Read fills exactly that many bytes
    // or throws.
    entries[i].resize(static_cast<std::size_t>(folder.Sizes()[i]));
    folder.Read(i, entries[i]);
  }
  return entries;
}

}  // namespace payloadfolder
