// Rights on the host: a POSIX process has no elevation and no prompt, so these answer what the
// tests set through services/host.h, and the file system where nothing is set.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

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
  std::function<TElevatedRun(const std::string&)> start;
  int starts = 0;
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

void SetElevatedStart(std::function<TElevatedRun(const std::string& argument)> start) {
  Rights().start = std::move(start);
}

int ElevatedStarts() {
  return Rights().starts;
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

TElevatedRun RunElevated(const std::string& argument) {
  ++Rights().starts;
  if (!Rights().start) return {TElevatedRun::NotStarted, 0};
  return Rights().start(argument);
}

std::string LocalAppDataDirectory() {
  const char* value = std::getenv("LOCALAPPDATA");
  return value == nullptr ? std::string() : std::string(value);
}
