#include "files/files.h"

#include <algorithm>

#include "toolerror/tool_error.h"

namespace files {

Bytes Read(const Path& path) {
  if (KindOf(path) == Kind::kDirectory) {
    throw toolerror::Error(Text(path), "cannot be read: is a directory");
  }
  Reader reader(path);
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
  if (KindOf(path) == Kind::kDirectory) {
    throw toolerror::Error(Text(path), "cannot be written: is a directory");
  }
  Path temporary = path;
  temporary += ".tmp";
  WriteAndRename(temporary, path, bytes);
}

bool WriteIfChanged(const Path& path, std::span<const std::uint8_t> bytes) {
  if (KindOf(path) == Kind::kFile) {
    try {
      Reader reader(path);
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
  if (parent != path) CreateDirectories(parent);
  if (!MakeDirectory(path)) throw toolerror::Error(Text(path), "cannot be created as a folder");
}

std::string Text(const Path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string Grouped(std::int64_t value) {
  const bool negative = value < 0;
  std::string digits = std::to_string(value);
  if (negative) digits.erase(0, 1);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

}  // namespace files
