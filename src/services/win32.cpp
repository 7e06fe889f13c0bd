// The file and process services on kernel32.
#include <windows.h>

#include "forms/exceptions.h"
#include "services/services.h"
#include "services/win32_handle.h"

namespace {

HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

std::optional<std::string> WindowsDirectory() {
  char buffer[1000];
  const UINT length = GetWindowsDirectoryA(buffer, sizeof buffer);
  // 0 is failure; a value >= the size is the size needed, and the buffer then holds nothing.
  if (length == 0 || length >= sizeof buffer) return std::nullopt;
  return std::string(buffer, length);
}

bool FileExists(const std::string& path) {
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(path.c_str(), &found);
  // Failure is INVALID_HANDLE_VALUE, not NULL.
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

TFileStream::TFileStream(const std::string& path, Mode mode) {
  HANDLE file;
  if (mode == fmCreate) {
    file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    // Failure is INVALID_HANDLE_VALUE, not NULL.
    if (file == INVALID_HANDLE_VALUE) throw EFCreateError("Cannot create file " + path);
  } else {
    file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    if (file == INVALID_HANDLE_VALUE) throw EFOpenError("Cannot open file " + path);
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

TFileStream::~TFileStream() {
  CloseHandle(AsHandle(handle_));
}

namespace {

// SetFilePointer with a high word; -1 on failure. INVALID_SET_FILE_POINTER is also a valid low
// word of a large position, so only GetLastError tells a failure apart.
std::int64_t Seek(HANDLE file, std::int64_t offset, DWORD method) {
  LONG high = static_cast<LONG>(offset >> 32);
  SetLastError(NO_ERROR);
  const DWORD low = SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFF), &high, method);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return -1;
  return (static_cast<std::int64_t>(high) << 32) | low;
}

}  // namespace

std::int64_t TFileStream::Size() {
  const HANDLE file = AsHandle(handle_);
  const std::int64_t position = Seek(file, 0, FILE_CURRENT);
  if (position < 0) return -1;
  const std::int64_t size = Seek(file, 0, FILE_END);
  Seek(file, position, FILE_BEGIN);
  return size;
}

std::int32_t TFileStream::Read(void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  DWORD done = 0;
  // FALSE is failure; the count may still have been set, so it is not trusted then.
  if (!ReadFile(AsHandle(handle_), buffer, static_cast<DWORD>(count), &done, nullptr)) return 0;
  return static_cast<std::int32_t>(done);
}

std::int32_t TFileStream::Write(const void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  DWORD done = 0;
  if (!WriteFile(AsHandle(handle_), buffer, static_cast<DWORD>(count), &done, nullptr)) return 0;
  return static_cast<std::int32_t>(done);
}

void SetNormalAttributes(const std::string& path) {
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

namespace {

// A kernel handle, closed when the object goes.
// The rename request of NtSetInformationFile (FileRenameInformation): a name relative to an open
// directory. Room for any name a path of MAX_PATH characters can end in.
struct RenameRequest {
  BOOLEAN ReplaceIfExists;
  HANDLE RootDirectory;
  ULONG FileNameLength;
  WCHAR FileName[MAX_PATH];
};
struct IoStatus {
  union {
    LONG Status;
    void* Pointer;
  };
  ULONG_PTR Information;
};
using SetInformationFile = LONG(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
constexpr int kFileRenameInformation = 10;
constexpr LONG kNameCollision = static_cast<LONG>(0xC0000035);  // STATUS_OBJECT_NAME_COLLISION

// Renames the open `file`, found at `path`, within its folder to a name no other run picks.
// The rename goes through the handle itself: kernel32 has no such call before Vista, and a
// MoveFileA would leave Wine deleting the old name, not the new one, when the handle closes.
bool MoveAside(HANDLE file, const std::string& path) {
  const auto rename = reinterpret_cast<SetInformationFile>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtSetInformationFile")));
  if (!rename) return false;
  const std::size_t cut = path.find_last_of("\\/");
  const std::string folder = cut == std::string::npos ? "." : path.substr(0, cut + 1);
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  const OwnedHandle root(CreateFileA(folder.c_str(), FILE_TRAVERSE | SYNCHRONIZE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!root.Valid()) return false;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::string aside =
        name + "~" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
    RenameRequest request{};
    request.RootDirectory = root.Get();
    const int length = MultiByteToWideChar(CP_ACP, 0, aside.data(), static_cast<int>(aside.size()),
                                           request.FileName, MAX_PATH);
    if (length <= 0) return false;
    request.FileNameLength = static_cast<ULONG>(length * sizeof(WCHAR));
    IoStatus status{};
    const LONG result = rename(file, &status, &request, sizeof request, kFileRenameInformation);
    if (result >= 0) return true;
    // Only a name taken by a file left aside earlier is worth another try.
    if (result != kNameCollision) return false;
  }
  return false;
}

// True when nothing answers to `path` any more. A file marked for deletion that another program
// still holds keeps its name taken.
bool NameIsFree(const std::string& path) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

bool RemoveFile(const std::string& path) {
  // Opened for deletion before anything else: whatever holds the file without delete sharing
  // (the running game's image, a program that has it open) refuses it here, while it still has
  // its own name; and from here the file is deleted when this handle closes, under whatever name
  // it then has, even when the program is ended halfway. While the handle is open no other
  // program can open the file without delete sharing. A directory is never opened. A symbolic
  // link is opened itself, as DeleteFile takes it: followed, the file it names would go, and the
  // link would stay.
  OwnedHandle file(CreateFileA(
      path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.Valid()) return false;
  // A program that holds the file with delete sharing (a virus scanner, an indexer) keeps it, and
  // its name, until it lets go; moved aside, it keeps only the other name, and `path` is free for
  // the new file at once. Not moved (a name too long, a file the system will not rename), the
  // name is freed by the close alone.
  MoveAside(file.Get(), path);
  file.Close();
  // Wine reports the deletion of a file it could not remove as done; only the name tells.
  return NameIsFree(path);
}

void StartProgram(const std::string& path, const std::string& directory) {
  // The program is named outright, so no prefix of a path with spaces ("C:\Program.exe" for
  // "C:\Program Files\...") is ever tried. The command line is the same path, unquoted.
  std::string commandLine = path;  // CreateProcessA may write into its command line
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  // Zero is failure; a failed start is not reported.
  if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      directory.c_str(), &startup, &process))
    return;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}
