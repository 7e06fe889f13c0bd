// On Linux names are bytes compared as they are: each name is looked for among its folder's
// entries.
#include <dirent.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "files/windows_names.h"
#include "toolerror/tool_error.h"

namespace files {
namespace {

struct CloseDirectory {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

// The entries of `dir` that are `name` to Windows, sorted; none when `dir` cannot be listed
// (it is missing, or not a folder, or may only be searched), where the name is then taken as given.
std::vector<std::string> Matching(const Path& dir, std::string_view name) {
  std::vector<std::string> found;
  const std::unique_ptr<DIR, CloseDirectory> directory(::opendir(dir.c_str()));
  if (!directory) return found;
  while (const dirent* entry = ::readdir(directory.get())) {
    if (SameNameOnWindows(entry->d_name, name)) found.emplace_back(entry->d_name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string Listed(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return out;
}

}  // namespace

Path FindRelativeAsWindows(const Path& dir, std::string_view relative) {
  Path found;         // relative to `dir`
  std::string shown;  // the same, for the message
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    const std::string_view name = relative.substr(start, end - start);
    std::vector<std::string> matching = Matching(dir / found, name);
    if (matching.empty()) return found / Path(relative.substr(start));
    if (matching.size() > 1) {
      for (std::string& match : matching) match = shown + match;
      throw toolerror::Error(Text(dir), Listed(matching) +
                                            " differ only in case, which Windows does not tell "
                                            "apart: keep one of them");
    }
    found /= matching.front();
    if (end == relative.size()) return found;
    shown += matching.front() + "/";
    start = end + 1;
  }
}

Path FindAsWindows(const Path& dir, std::string_view relative) {
  return dir / FindRelativeAsWindows(dir, relative);
}

}  // namespace files
