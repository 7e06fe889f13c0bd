// Rights and the start with them on the host: a POSIX process has no elevation, no prompt and
// no drives, so these answer what the tests set through services/host.h, and the file system
// where nothing is set.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "services/elevated_start.h"
#include "services/host.h"
#include "services/services.h"

namespace {

struct HostRights {
  bool elevated = false;
  struct Denial {
    std::string folder;
    bool even_elevated;
  };
  std::vector<Denial> denied;
  std::function<TElevatedRun(const hostservices::TElevatedStart&)> start;
  int starts = 0;
  std::string program_name;  // as Windows names it; empty: the running program
  std::string program_file;  // its bytes on the host
  std::string network_drives;
};

HostRights& Rights() {
  static HostRights rights;
  return rights;
}

std::string Slashed(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace

namespace hostservices {

void Reset() {
  Rights() = HostRights{};
}

void SetElevated(bool elevated) {
  Rights().elevated = elevated;
}

void DenyChangesBelow(const std::string& folder, bool even_elevated) {
  Rights().denied.push_back({Slashed(folder), even_elevated});
}

void SetElevatedStart(std::function<TElevatedRun(const TElevatedStart& start)> start) {
  Rights().start = std::move(start);
}

int ElevatedStarts() {
  return Rights().starts;
}

void SetProgramFile(const std::string& name, const std::string& file) {
  Rights().program_name = name;
  Rights().program_file = file;
}

void SetNetworkDrives(const std::string& letters) {
  Rights().network_drives = letters;
}

}  // namespace hostservices

TChangeRights ChangeRights(const std::string& path) {
  const std::string host = Slashed(path);
  for (const auto& denial : Rights().denied) {
    if ((denial.even_elevated || !Rights().elevated) && host.rfind(denial.folder, 0) == 0) {
      return TChangeRights::Denied;
    }
  }
  // A new file needs write access to the folder, and so does deleting the old one.
  const std::size_t slash = host.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : host.substr(0, slash + 1);
  if (access(folder.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    return TChangeRights::Denied;
  }
  return TChangeRights::Granted;
}

bool ProcessElevated() {
  return Rights().elevated;
}

std::string ProgramFile() {
  if (!Rights().program_name.empty()) return Rights().program_name;
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

bool NetworkDrive(char letter) {
  const std::string& drives = Rights().network_drives;
  return std::any_of(drives.begin(), drives.end(),
                     [letter](char drive) { return std::toupper(drive) == std::toupper(letter); });
}

std::string CopyToTemporaryFolder(const std::string& program) {
  const std::string host = Slashed(program);
  const std::string source = program == Rights().program_name ? Rights().program_file : host;
  const std::size_t cut = host.rfind('/');
  const char* tmp = std::getenv("TMP");
  const std::string temporary = tmp != nullptr ? tmp : "/tmp";
  if (cut == std::string::npos) return {};
  const std::string stem = temporary + "/oprava-" + std::to_string(getpid()) + "-";
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string folder = stem + std::to_string(attempt);
    if (mkdir(folder.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return {};
    }
    const std::string copy = folder + host.substr(cut);
    std::error_code error;
    if (std::filesystem::copy_file(source, copy, error)) return copy;
    std::filesystem::remove(copy, error);
    rmdir(folder.c_str());
    return {};
  }
  return {};
}

void RemoveTemporaryCopy(const std::string& copy) {
  const std::size_t cut = copy.rfind('/');
  if (cut == std::string::npos) return;
  unlink(copy.c_str());
  rmdir(copy.substr(0, cut).c_str());
}

TElevatedRun StartElevated(const std::string& program, const std::string& argument,
                           const std::string& directory) {
  ++Rights().starts;
  if (!Rights().start) return {TElevatedRun::NotStarted, 0};
  return Rights().start({program, argument, directory});
}

std::string LocalAppDataDirectory() {
  const char* value = std::getenv("LOCALAPPDATA");
  return value == nullptr ? std::string() : std::string(value);
}
