// Rights, accounts and starts on the host: a POSIX process has no elevation, no prompt, no
// drives and no desktop shell, so these answer what the tests set through services/host.h, and
// the file system where nothing is set.
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "services/elevated_start.h"
#include "services/files_below.h"
#include "services/host.h"
#include "services/services.h"

// The process environment, handed unchanged to every spawned child.
extern char** environ;

namespace {

// All that the host services answer with. Reset replaces it with a default-constructed one, so
// each initializer here is the state after Reset.
struct HostRights {
  bool elevated = false;
  struct Denial {
    std::string folder;
    // When set, the denial holds for an elevated process too.
    bool even_elevated;
  };
  // Folder prefixes, already in '/' form, checked in order by ChangeRights.
  std::vector<Denial> denied;
  // While empty, StartElevated reports NotStarted.
  std::function<TElevatedRun(const hostservices::TElevatedStart&)> start;
  int starts = 0;
  std::string program_name;  // as Windows names it; empty: the running program
  std::string program_file;  // its bytes on the host
  std::string network_drives;
  std::string subst_drives;
  std::string account = "player";
  std::string desktop_user;
  std::vector<std::string> profiles;
  std::vector<hostservices::TProgramStart> program_starts;
};

// A function-local static, made on first use and shared by every service in this file.
HostRights& Rights() {
  static HostRights rights;
  return rights;
}

std::string Slashed(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Starts the program at `path` in `directory`; not waited for: the child stays a zombie until
// this process ends, which is soon.
void Spawn(const std::string& path, const std::string& directory) {
  std::string program = Slashed(path);
  // Only the program's path is passed, so the child gets no argument.
  char* argv[] = {program.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child changes to the directory before it runs the program; a directory it cannot
  // enter fails the start, as on Windows.
  posix_spawn_file_actions_addchdir_np(&actions, Slashed(directory).c_str());
  pid_t child;
  // The child's id and the result go unused. StartProgram has already recorded the start, so a
  // start that fails stays in ProgramStarts.
  posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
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

void SetSubstDrives(const std::string& letters) {
  Rights().subst_drives = letters;
}

void SetAccount(const std::string& account) {
  Rights().account = account;
}

void SetDesktopUser(const std::string& account) {
  Rights().desktop_user = account;
}

void SetProfiles(const std::vector<std::string>& folders) {
  Rights().profiles = folders;
}

std::vector<TProgramStart> ProgramStarts() {
  return Rights().program_starts;
}

}  // namespace hostservices

TChangeRights ChangeRights(const std::string& path) {
  const std::string host = Slashed(path);
  for (const auto& denial : Rights().denied) {
    // A denial applies when it holds even when elevated or when this process is not elevated.
    // rfind at 0 tests for a prefix: folder "C:/Program Files" matches "C:/Program
    // Files/Game/a.dat".
    if ((denial.even_elevated || !Rights().elevated) && host.rfind(denial.folder, 0) == 0) {
      return TChangeRights::Denied;
    }
  }
  // A new file needs write access to the folder, and so does deleting the old one.
  const std::size_t slash = host.rfind('/');
  // The folder keeps its trailing '/', so "a/b/c.exe" gives "a/b/". A bare name tests the working
  // directory.
  const std::string folder = slash == std::string::npos ? "." : host.substr(0, slash + 1);
  // Only these errors count as a lack of rights. A missing folder (ENOENT) still gives Granted.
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
  // On failure the error code is set and the path is empty, which RunElevated takes as no program.
  return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

bool LogonDrive(char letter) {
  // Network and SUBST drives count alike, and letters compare without regard to case.
  const std::string drives = Rights().network_drives + Rights().subst_drives;
  return std::any_of(drives.begin(), drives.end(),
                     [letter](char drive) { return std::toupper(drive) == std::toupper(letter); });
}

std::string CopyToTemporaryFolder(const std::string& program) {
  const std::string host = Slashed(program);
  // A name set through SetProgramFile need not exist on the host, so its bytes come from the file
  // set with it. Any other path is copied as it stands.
  const std::string source = program == Rights().program_name ? Rights().program_file : host;
  const std::size_t cut = host.rfind('/');
  const char* tmp = std::getenv("TMP");
  const std::string temporary = tmp != nullptr ? tmp : "/tmp";
  if (cut == std::string::npos) return {};
  // For pid 4242 the folders tried are /tmp/oprava-4242-0 to -15. An existing one is skipped, and
  // any other mkdir failure ends the call with nothing made.
  const std::string stem = temporary + "/oprava-" + std::to_string(getpid()) + "-";
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string folder = stem + std::to_string(attempt);
    if (mkdir(folder.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return {};
    }
    // substr(cut) keeps the leading '/', so the copy keeps the program's own file name.
    const std::string copy = folder + host.substr(cut);
    std::error_code error;
    if (std::filesystem::copy_file(source, copy, error)) return copy;
    // A failed copy leaves neither the file nor its folder behind.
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
  // rmdir removes the folder only when it is empty, so a folder holding anything else stays.
  rmdir(copy.substr(0, cut).c_str());
}

TElevatedRun StartElevated(const std::string& program, const std::string& argument,
                           const std::string& directory) {
  // The count goes up before the check, so a test sees the request even when no start function is
  // set.
  ++Rights().starts;
  if (!Rights().start) return {TElevatedRun::NotStarted, 0};
  return Rights().start({program, argument, directory});
}

void StartProgram(const std::string& path, const std::string& directory) {
  // Recorded as this account, with its current elevation.
  Rights().program_starts.push_back({path, directory, Rights().account, Rights().elevated});
  Spawn(path, directory);
}

bool StartProgramAsDesktopUser(const std::string& path, const std::string& directory) {
  if (Rights().desktop_user.empty()) return false;
  // A start as the desktop user is recorded as never elevated.
  Rights().program_starts.push_back({path, directory, Rights().desktop_user, false});
  Spawn(path, directory);
  return true;
}

std::string AnyLettersPath(const std::string& path) {
  // The host takes a path in any bytes, so it comes back unchanged.
  return path;
}

std::string LocalAppDataDirectory() {
  const char* value = std::getenv("LOCALAPPDATA");
  // An unset LOCALAPPDATA gives an empty string, which RemoveVirtualCopies skips.
  return value == nullptr ? std::string() : std::string(value);
}

std::vector<std::string> ProfileDirectories() {
  return Rights().profiles;
}

bool RealFolder(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a link to a folder is no real folder.
  return lstat(Slashed(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void RemoveFileItself(const std::string& path) {
  const std::string host = Slashed(path);
  struct stat info;
  // A missing path or a folder is left untouched.
  if (lstat(host.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return;
  if (S_ISLNK(info.st_mode)) {
    // The link itself goes, without any lock, and whatever it names stays.
    unlink(host.c_str());
    return;
  }
  // A file another TFileStream holds cannot be deleted, as on Windows.
  const int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  // A lock held elsewhere leaves the file in place.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // The owner write bit is added, as SetNormalAttributes does, so a read-only file goes too.
    chmod(host.c_str(), (info.st_mode & 07777) | S_IWUSR);
    unlink(host.c_str());
  }
  close(fd);
}
