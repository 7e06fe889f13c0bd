// What the tests need to know about the system they run on.
#pragma once

#include <string>
#include <utility>

#include "formwriter/form_writer.h"

class TempDir;

// Points the patch run's Windows directory at a directory the test can write to, and gives it
// (without a trailing separator). On the host that is `temp`/windows, through WINDIR; on
// Windows it is the real Windows directory.
std::string UseTestWindowsDirectory(const TempDir& temp);
// Undoes UseTestWindowsDirectory.
void ForgetTestWindowsDirectory();

// A program that appends how it was started to launched.txt beside itself, a "cmdline=" and a
// "cwd=" line per start: a shell script on the host, the demo game on Windows.
formwriter::Bytes GameProgram();

// This process's id, as the system numbers processes.
unsigned long ThisProcessId();

// Sets or clears the immutable flag of a file (chattr +i, -i) on the file system underneath
// (under Wine: the host's, on the file's host path). False where that cannot be done: no chattr,
// not root, a file system without the flag, or real Windows.
bool SetImmutable(const std::string& path, bool immutable);

// A file the system will neither change nor delete, for the object's life.
class ImmutableFile {
 public:
  explicit ImmutableFile(std::string path)
      : path_(std::move(path)), held_(SetImmutable(path_, true)) {}
  ~ImmutableFile() {
    if (held_) SetImmutable(path_, false);
  }
  ImmutableFile(const ImmutableFile&) = delete;
  ImmutableFile& operator=(const ImmutableFile&) = delete;
  bool Held() const { return held_; }

 private:
  std::string path_;
  bool held_;
};
