#include "files/windows_names.h"

namespace files {
namespace {

char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool SameNameOnWindows(std::string_view on_disk, std::string_view ascii) {
  // A byte of a multi-byte UTF-8 character is never ASCII, so it never matches.
  if (on_disk.size() != ascii.size()) return false;
  for (std::size_t i = 0; i < ascii.size(); ++i) {
    if (AsciiUpper(on_disk[i]) != AsciiUpper(ascii[i])) return false;
  }
  return true;
}

}  // namespace files
