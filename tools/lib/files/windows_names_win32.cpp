// On Windows the file system finds a name whatever its case, and a folder holds no two names
// that differ only in case.
#include "files/windows_names.h"

namespace files {

Path FindRelativeAsWindows(const Path&, std::string_view relative) {
  return Path(relative).make_preferred();
}

Path FindAsWindows(const Path& dir, std::string_view relative) {
  return (dir / Path(relative)).make_preferred();
}

}  // namespace files
