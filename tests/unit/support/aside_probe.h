// Watches a folder from inside this program's own calls to kernel32, for the moment a removal
// has moved a file aside and goes on: the first time CloseHandle, DeleteFileA, MoveFileA or
// MoveFileExA is entered while the folder holds a name other than the file's own, `react` runs
// once with that name, before the call goes on. What reacts there stands for a virus scanner
// that opens the moved file, or for a kill between the removal's steps.
// Windows only; one probe at a time.
#pragma once

#include <functional>
#include <string>

class AsideProbe {
 public:
  AsideProbe(std::string folder, std::string name, std::function<void(const std::string&)> react);
  // The program's own calls go straight to kernel32 again.
  ~AsideProbe();
  AsideProbe(const AsideProbe&) = delete;
  AsideProbe& operator=(const AsideProbe&) = delete;

  // Whether the folder ever held another name at one of those calls.
  bool Reacted() const { return reacted_; }

  // Used by the replaced calls.
  void Check();

 private:
  std::string folder_;
  std::string name_;
  std::function<void(const std::string&)> react_;
  bool reacted_ = false;
  bool reacting_ = false;
};
