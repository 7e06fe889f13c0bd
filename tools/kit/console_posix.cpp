// The kit's output on Linux: the bytes as they are; a terminal is never the tool's own.
#include <cstdio>

#include "kit/console.h"

namespace kit {

void WriteOut(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void WriteErr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

bool OwnsConsole() {
  return false;
}

void WaitForEnter() {}

}  // namespace kit
