// The removal of a file below a folder through real folders alone, portable on the two steps of
// files_below.h.
#include "services/files_below.h"

#include "services/services.h"

void RemoveFileBelow(const std::string& folder, const std::string& relative) {
  if (folder.empty() || !RealFolder(folder)) return;
  std::string path = folder;
  // Name by name, each folder on the way a real one.
  for (std::size_t start = 0;;) {
    std::size_t end = relative.find_first_of("\\/", start);
    const bool last = end == std::string::npos;
    if (last) end = relative.size();
    const std::string name = relative.substr(start, end - start);
    // "." and ".." would lead elsewhere than the names say; a name that ends in a separator
    // names a folder.
    if (name == "." || name == ".." || (last && name.empty())) return;
    if (!name.empty()) {
      if (path.back() != '\\' && path.back() != '/') path += '\\';
      path += name;
      if (last) break;
      if (!RealFolder(path)) return;
    }
    start = end + 1;
  }
  RemoveFileItself(path);
}
