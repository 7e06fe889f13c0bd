/*
 * File helpers the tools share: reading a whole file, writing one by way of a ".tmp" file beside
 * it that is then renamed over it, writing only when the bytes differ, and making or checking
 * folders. KindOfName looks at the name itself, so a folder walk can refuse a link. Each refusal
 * throws toolerror::Error naming the path and what to do.
 */
#include "files/files.h"

#include <algorithm>

#include "toolerror/tool_error.h"

namespace files {
namespace {

// The whole name with ".tmp" appended: "Game.ini" gives "Game.ini.tmp".
Path TemporaryFor(const Path& path) {
  Path temporary = path;
  temporary += ".tmp";
  return temporary;
}

// The folders `relative` under `dir`, each looked at as the name it is; with `create`, the
// missing ones made. Without it, the first missing one ends the walk: all below it are missing.
void WalkFoldersWithin(const Path& dir, const Path& relative, bool create) {
  Path folder = dir;
  for (const Path& name : relative) {
    folder /= name;
    // KindOfName, so a link to a folder shows as a link and is refused below.
    Kind kind = KindOfName(folder);
    if (kind == Kind::kMissing) {
      if (!create) return;
      MakeDirectory(folder);
      // Looked at again: what another program put there first counts as it is.
      kind = KindOfName(folder);
      if (kind == Kind::kMissing) {
        throw toolerror::Error(Text(folder), "cannot be created as a folder");
      }
    }
    if (kind == Kind::kLink) {
      throw toolerror::Error(Text(folder),
                             "is a link, and nothing is written through a link: make it a "
                             "folder of its own, or take another folder");
    }
    if (kind != Kind::kDirectory) throw toolerror::Error(Text(folder), "is not a folder");
  }
}

}  // namespace

Bytes Read(const Path& path) {
  if (KindOf(path) == Kind::kDirectory) {
    throw toolerror::Error(Text(path), "cannot be read: is a directory");
  }
  Reader reader(path);
  // Sized from the reader first, then filled exactly.
  Bytes bytes(static_cast<std::size_t>(reader.Size()));
  reader.ReadExactly(bytes);
  return bytes;
}

void Write(const Path& path, std::span<const std::uint8_t> bytes) {
  const Path folder = path.parent_path();
  if (!folder.empty() && KindOf(folder) != Kind::kDirectory) {
    throw toolerror::Error(Text(path),
                           "cannot be written: the folder " + Text(folder) + " does not exist");
  }
  // Every refusal here comes before the temporary file is made.
  CheckWritable(path);
  WriteAndRename(TemporaryFor(path), path, bytes);
}

void CheckWritable(const Path& path) {
  if (KindOf(path) == Kind::kDirectory) {
    throw toolerror::Error(Text(path), "cannot be written: is a directory");
  }
  if (IsReadOnly(path)) {
    throw toolerror::Error(Text(path),
                           "is read-only, and it is left as it is: make it writable (Windows: "
                           "clear Read-only in its Properties; Linux: chmod u+w) or write "
                           "elsewhere");
  }
  const Path temporary = TemporaryFor(path);
  // An existing temporary name is refused and left as it is, never overwritten.
  if (KindOfName(temporary) != Kind::kMissing) throw TemporaryTaken(temporary, path);
}

toolerror::Error TemporaryTaken(const Path& temporary, const Path& path) {
  return toolerror::Error(Text(temporary), "is in the way: it is the name of the temporary file " +
                                               Text(path) +
                                               " is written to, and it is left as it is (remove "
                                               "it and try again)");
}

bool WriteIfChanged(const Path& path, std::span<const std::uint8_t> bytes) {
  if (KindOf(path) == Kind::kFile) {
    try {
      Reader reader(path);
      // Only a file of the same size is read and compared; equal bytes return false with nothing
      // written, and every other case, an unreadable file included, falls through to Write.
      if (reader.Size() == static_cast<std::int64_t>(bytes.size())) {
        Bytes old(bytes.size());
        reader.ReadExactly(old);
        if (std::equal(old.begin(), old.end(), bytes.begin())) return false;
      }
    } catch (const toolerror::Error&) {
      // Unreadable: written anew below, which says what is wrong if that fails too.
    }
  }
  Write(path, bytes);
  return true;
}

void CreateDirectories(const Path& path) {
  if (path.empty() || KindOf(path) == Kind::kDirectory) return;
  const Path parent = path.parent_path();
  // Parents first; the check stops at a root, whose parent_path is itself.
  if (parent != path) CreateDirectories(parent);
  if (!MakeDirectory(path)) throw toolerror::Error(Text(path), "cannot be created as a folder");
}

void CheckFoldersWithin(const Path& dir, const Path& relative) {
  const Kind kind = KindOf(dir);
  // A missing dir is no fault: nothing beneath it can be in the way.
  if (kind == Kind::kMissing) return;
  if (kind != Kind::kDirectory) throw toolerror::Error(Text(dir), "is not a folder");
  WalkFoldersWithin(dir, relative, false);
}

void CreateFoldersWithin(const Path& dir, const Path& relative) {
  const Kind kind = KindOf(dir);
  if (kind != Kind::kDirectory && kind != Kind::kMissing) {
    throw toolerror::Error(Text(dir), "is not a folder");
  }
  // `dir` itself is made by plain recursive creation; only the relative folders below it are
  // walked name by name.
  CreateDirectories(dir);
  WalkFoldersWithin(dir, relative, true);
}

std::string Text(const Path& path) {
  // The path's UTF-8 bytes, copied into a std::string.
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string Grouped(std::int64_t value) {
  const bool negative = value < 0;
  std::string digits = std::to_string(value);
  if (negative) digits.erase(0, 1);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that has a multiple of three digits from it to the end:
    // "1234567" (size 7) gets commas before index 1 and 4, giving "1,234,567"; the sign is
    // stripped first, so -1000 gives "-1,000".
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

}  // namespace files
