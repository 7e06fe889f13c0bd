// The one error of the tools and their libraries: one line saying what is wrong. A driver prints
// it after its own name, "oprava-kit: FILE: why", and exits 1.
#pragma once

#include <stdexcept>
#include <string>

namespace toolerror {

class Error : public std::runtime_error {
 public:
  // "why" alone, where the caller names the file: the readers of bytes raise these.
  explicit Error(const std::string& why);
  // "FILE: why".
  Error(const std::string& file, const std::string& why);
};

// Raises Error(why): the readers' one way out.
[[noreturn]] void Fail(const std::string& why);

}  // namespace toolerror
