// Files for the tools on Windows: the wide functions, so that names in any script work whatever
// the ANSI code page. Only functions Windows XP has.
#include <windows.h>

#include <algorithm>
#include <string>

#include "files/files.h"
#include "toolerror/tool_error.h"

namespace files {
namespace {

// The system's text for an error code, as UTF-8, without the trailing full stop and line break.
std::string Reason(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0) return "error " + std::to_string(error);
  std::wstring wide(text, length);
  LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.' ||
                           wide.back() == L' ')) {
    wide.pop_back();
  }
  return Text(Path(wide));
}

// A handle closed when it goes.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  // Closes now; false when the close fails.
  bool Close() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

// Reads and writes go in pieces a DWORD counts.
constexpr std::size_t kPiece = 1u << 30;

// What an open handle is when it is no regular file: "" for one on a disk that is no folder.
std::string NotRegular(HANDLE handle) {
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      break;
    case FILE_TYPE_PIPE:
      return "is a pipe, not a regular file";
    case FILE_TYPE_CHAR:
      return "is a character device, not a regular file";
    default:
      return "not a regular file";
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) return Reason(GetLastError());
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "is a directory";
  return "";
}

}  // namespace

Kind KindOf(const Path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Kind::kMissing;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Kind::kDirectory;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return Kind::kOther;
  return Kind::kFile;
}

Kind KindOfName(const Path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // The attributes are the name's own: a symbolic link or a junction is a reparse point.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return Kind::kLink;
  }
  return KindOf(path);
}

Reader::Reader(const Path& path) : path_(path), handle_(0) {
  // A folder is refused before it is opened: opening one fails with "access denied" on Windows,
  // and works under Wine.
  if (KindOf(path) == Kind::kDirectory) {
    throw toolerror::Error(Text(path), "cannot be read: is a directory");
  }
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    throw toolerror::Error(Text(path), "cannot be read: " + Reason(GetLastError()));
  }
  std::string problem = NotRegular(handle);
  LARGE_INTEGER size;
  if (problem.empty() && !GetFileSizeEx(handle, &size)) problem = Reason(GetLastError());
  if (!problem.empty()) {
    CloseHandle(handle);
    throw toolerror::Error(Text(path), "cannot be read: " + problem);
  }
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  size_ = size.QuadPart;
}

Reader::~Reader() {
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void Reader::ReadExactly(std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    const DWORD wanted = static_cast<DWORD>(std::min(into.size() - done, kPiece));
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), into.data() + done, wanted, &got, nullptr)) {
      throw toolerror::Error(Text(path_), "cannot be read: " + Reason(GetLastError()));
    }
    if (got == 0) throw toolerror::Error(Text(path_), "cannot be read: it got shorter");
    done += got;
  }
}

void WriteAndRename(const Path& temporary, const Path& path, std::span<const std::uint8_t> bytes) {
  const std::string failure = "cannot be written: ";
  // Created anew: CREATE_NEW fails on any name that is there, a link included.
  Handle out(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (out.get() == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      throw TemporaryTaken(temporary, path);
    }
    throw toolerror::Error(Text(path), failure + Reason(error));
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD wanted = static_cast<DWORD>(std::min(bytes.size() - done, kPiece));
    DWORD put = 0;
    if (!WriteFile(out.get(), bytes.data() + done, wanted, &put, nullptr) || put == 0) {
      const DWORD error = GetLastError();
      out.Close();
      DeleteFileW(temporary.c_str());
      throw toolerror::Error(Text(path), failure + Reason(error));
    }
    done += put;
  }
  if (!out.Close() || !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    throw toolerror::Error(Text(path), failure + Reason(error));
  }
}

bool IsReadOnly(const Path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

namespace {

// The volume and index of the file `path` leads to; false when it cannot be opened.
bool IdentityOf(const Path& path, BY_HANDLE_FILE_INFORMATION& information) {
  // No access asked for: only the file's facts are read, whoever holds it open. Backup
  // semantics open a folder too.
  Handle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return file.get() != INVALID_HANDLE_VALUE &&
         GetFileInformationByHandle(file.get(), &information) != 0;
}

}  // namespace

bool SameFile(const Path& a, const Path& b) {
  BY_HANDLE_FILE_INFORMATION first;
  BY_HANDLE_FILE_INFORMATION second;
  if (!IdentityOf(a, first) || !IdentityOf(b, second)) return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

bool MakeDirectory(const Path& path) {
  return CreateDirectoryW(path.c_str(), nullptr) || KindOf(path) == Kind::kDirectory;
}

bool RemoveFile(const Path& path) {
  return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

Path OwnExecutable() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    // Windows XP fills the whole buffer without a terminating zero when the name is longer; a
    // length equal to the buffer's means it may be cut.
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    name.resize(name.size() * 2);
  }
}

}  // namespace files
