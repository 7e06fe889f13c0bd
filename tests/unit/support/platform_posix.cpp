/*
 * POSIX forms of the platform helpers, using the environment, a shell script as the game, getpid
 * and chattr through the shell.
 */
#include <unistd.h>

#include <cstdlib>

#include "support/platform.h"
#include "support/temp_dir.h"

std::string UseTestWindowsDirectory(const TempDir& temp) {
  const std::string windows = temp.MakeDir("windows");
  setenv("WINDIR", windows.c_str(), 1);
  return windows;
}

void ForgetTestWindowsDirectory() {
  unsetenv("WINDIR");
}

formwriter::Bytes GameProgram() {
  const std::string script =
      "#!/bin/sh\n"
      "printf 'cmdline=%s\\r\\ncwd=%s\\r\\n' \"$0\" \"$(pwd)\" >> \"$(dirname "
      "\"$0\")/launched.txt\"\n";
  return {script.begin(), script.end()};
}

unsigned long ThisProcessId() {
  return static_cast<unsigned long>(getpid());
}

bool SetImmutable(const std::string& path, bool immutable) {
  const std::string command =
      std::string("chattr ") + (immutable ? "+i" : "-i") + " '" + path + "' 2>/dev/null";
  // Any failure, such as a missing chattr or no permission, exits nonzero and gives false; its
  // messages are muted.
  return std::system(command.c_str()) == 0;
}
