/*
 * Checks that a PE image is a program Windows can start, and describes it. ReadProgram runs its
 * checks in a fixed order on top of ReadHeaders, so the first check that fails gives the reason.
 * DescribeProgram and RunsOnI386 only read the Headers that ReadProgram returns.
 */
#include "pe/pe_program.h"

#include "toolerror/tool_error.h"

namespace pe {
namespace {

using toolerror::Fail;

constexpr std::uint16_t kExecutableImage = 0x0002;
constexpr std::uint16_t kDll = 0x2000;
constexpr std::uint16_t kSubsystemGui = 2;
constexpr std::uint16_t kSubsystemConsole = 3;

}  // namespace

Headers ReadProgram(std::span<const std::uint8_t> file) {
  if (file.empty()) Fail("it is empty (0 bytes)");
  Headers headers = ReadHeaders(file);
  // A file shorter than the header area it declares fails here. For example, SizeOfHeaders 1024 in
  // a 600-byte file gives "its headers take 1024 bytes".
  if (headers.size_of_headers > file.size()) {
    Fail("its headers take " + std::to_string(headers.size_of_headers) +
         " bytes (SizeOfHeaders), the file has " + std::to_string(file.size()));
  }
  const std::string what = Describe(headers);
  // The DLL bit is tested before the executable bit, so an image with both set is reported as a
  // DLL.
  if ((headers.characteristics & kDll) != 0) Fail("a DLL (" + what + "), not a program");
  if ((headers.characteristics & kExecutableImage) == 0) {
    Fail(what + " image not marked executable");
  }
  if (headers.subsystem != kSubsystemGui && headers.subsystem != kSubsystemConsole) {
    Fail(what + " for subsystem " + std::to_string(headers.subsystem) +
         ", which Windows does not start as a program");
  }
  return headers;
}

std::string DescribeProgram(const Headers& headers) {
  // Any subsystem other than GUI prints as console; after ReadProgram that can only be subsystem
  // 3.
  return Describe(headers) + (headers.subsystem == kSubsystemGui ? " GUI" : " console");
}

bool RunsOnI386(const Headers& headers) {
  return !headers.pe32_plus && headers.machine == kMachineI386;
}

}  // namespace pe
