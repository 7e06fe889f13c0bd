// The start with administrator rights, from wherever the elevated process can reach the program.
#include "services/elevated_start.h"

#include <utility>

#include "services/services.h"

namespace {

bool Separator(char c) {
  return c == '\\' || c == '/';
}

// A copy of the program made for one start, removed once the start has ended, however it ended.
class TemporaryCopy {
 public:
  explicit TemporaryCopy(std::string path) : path_(std::move(path)) {}
  ~TemporaryCopy() {
    if (!path_.empty()) RemoveTemporaryCopy(path_);
  }
  TemporaryCopy(const TemporaryCopy&) = delete;
  TemporaryCopy& operator=(const TemporaryCopy&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Up to and with its last separator; empty where it has none.
std::string FolderWithSeparator(const std::string& path) {
  return path.substr(0, path.find_last_of("\\/") + 1);
}

}  // namespace

bool OnLogonDrive(const std::string& path) {
  const auto at = [&path](std::size_t index) { return index < path.size() ? path[index] : '\0'; };
  std::size_t start = 0;
  // \\?\ and \\.\ only say how the rest is to be read; the rest says where it lies.
  if (Separator(at(0)) && Separator(at(1)) && (at(2) == '?' || at(2) == '.') && Separator(at(3))) {
    start = 4;
    if ((at(4) | 0x20) == 'u' && (at(5) | 0x20) == 'n' && (at(6) | 0x20) == 'c' &&
        Separator(at(7))) {
      return true;
    }
  } else if (Separator(at(0)) && Separator(at(1))) {
    return true;  // \\server\share
  }
  const char drive = static_cast<char>(at(start) | 0x20);
  return drive >= 'a' && drive <= 'z' && at(start + 1) == ':' && LogonDrive(at(start));
}

TElevatedRun RunElevated(const std::string& argument) {
  const std::string program = ProgramFile();
  if (program.empty()) return {TElevatedRun::NotStarted, 0};
  // The elevated process runs in a logon session of its own, which has none of the player's
  // mapped or SUBST drives: a path there names nothing for it. A share it might reach, or not.
  const TemporaryCopy copy(OnLogonDrive(program) ? CopyToTemporaryFolder(program) : std::string());
  if (copy.Path().empty()) return StartElevated(program, argument, std::string());
  // Nor would the player's working directory on such a drive be there for it.
  return StartElevated(copy.Path(), argument, FolderWithSeparator(copy.Path()));
}
