// Files for the tools, on Linux and on Windows: paths are std::filesystem::path, so on Windows
// they stay UTF-16 and reach the wide functions, and a folder named in any script works under any
// ANSI code page. A write goes to a temporary file beside the target and is renamed into place,
// so a failed run never leaves a half-written file; the temporary file is created anew, never
// opened where a name (a link included) is already there, so no write goes through a link. A
// file read is a regular file, refused at once otherwise: a FIFO would wait for a writer.
// Failures raise toolerror::Error naming the path. files.cpp holds what is the same on both;
// files_posix.cpp and files_win32.cpp the rest.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "toolerror/tool_error.h"

namespace files {

// The tools' one byte buffer.
using Bytes = std::vector<std::uint8_t>;
using Path = std::filesystem::path;

enum class Kind { kMissing, kFile, kDirectory, kLink, kOther };

// What is at `path`, following links (never kLink).
Kind KindOf(const Path& path);

// What the name `path` itself is: a link (on Windows any reparse point, a junction too) is
// kLink, whatever it leads to.
Kind KindOfName(const Path& path);

// A file open for reading, closed when the reader goes.
class Reader {
 public:
  // Throws "PATH: cannot be read: reason", also at once for what is no regular file.
  explicit Reader(const Path& path);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  std::int64_t Size() const { return size_; }
  // Fills `into` from where the last read ended. Throws naming the file when a read fails or the
  // file ends first.
  void ReadExactly(std::span<std::uint8_t> into);

 private:
  Path path_;
  std::intptr_t handle_;  // a file descriptor, or a Windows HANDLE
  std::int64_t size_ = 0;
};

// The bytes of `path`. Throws naming the path when it is not a readable file.
Bytes Read(const Path& path);

// Replaces `path` by `bytes`; a link at `path` is replaced, not written through. Throws naming
// the path and the reason; nothing is left behind, neither the file nor the temporary one.
void Write(const Path& path, std::span<const std::uint8_t> bytes);

// Throws what Write would refuse before it writes anything: `path` is a folder or a read-only
// file, or the name of its temporary file is taken (by a leftover, or a link planted there). Its
// folder may be missing.
void CheckWritable(const Path& path);

// Whether the file at `path` is read-only, the same on every system: on Windows its read-only
// attribute; on Linux no write permission for anyone (which Wine shows as that attribute). A
// writer would replace it all the same (a rename replaces a name, whatever its permissions; the
// attribute is cleared on Windows, or the rename fails there with "Access denied"), so the tools
// refuse it. False when nothing is there.
bool IsReadOnly(const Path& path);

// Whether `a` and `b` are one file, however each is named: through a link, a hard link, a folder
// that is a link, or (on Windows) in other letter case. False when either is missing.
bool SameFile(const Path& a, const Path& b);

// Writes only when `path` does not already hold exactly `bytes`, so that an unchanged file keeps
// its date and what is built from it is not rebuilt. True when it wrote.
bool WriteIfChanged(const Path& path, std::span<const std::uint8_t> bytes);

// Creates the folder `path` and the folders above it that are missing. Throws naming the folder
// that cannot be made.
void CreateDirectories(const Path& path);

// The folders `relative` (names between '/') under `dir`, checked without following a link: one
// that is a link or no folder is refused, naming it, so that nothing is written outside `dir`.
// `dir` itself is the caller's and may be a link. CheckFoldersWithin only looks; it takes a
// missing folder for one to be made. CreateFoldersWithin makes what is missing, `dir` included.
void CheckFoldersWithin(const Path& dir, const Path& relative);
void CreateFoldersWithin(const Path& dir, const Path& relative);

// Removes the file `path` if it is there; false when it stays.
bool RemoveFile(const Path& path);

// The running program's own executable file.
Path OwnExecutable();

// A path as UTF-8 text, for messages.
std::string Text(const Path& path);

// "4,001,463": byte counts as the tools' messages show them.
std::string Grouped(std::int64_t value);

// Platform parts of Write and the rest: the temporary file, created anew (TemporaryTaken when the
// name is there already), written whole, renamed over `path`. The caller has checked that the
// folder exists.
void WriteAndRename(const Path& temporary, const Path& path, std::span<const std::uint8_t> bytes);
toolerror::Error TemporaryTaken(const Path& temporary, const Path& path);
// Creates one folder whose parent exists; true when it is there afterwards.
bool MakeDirectory(const Path& path);

}  // namespace files
