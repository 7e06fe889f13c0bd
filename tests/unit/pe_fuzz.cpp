// libFuzzer entry: the whole path the kit reads an installer by (PE headers, sections, resource
// tree, stored form, bitmap, directory records, the hashes of the entries), the resource lookup
// for another resource and for the manifest, and the input read as the game's executable, as the
// listing reads entry 0. Any input must either read or raise toolerror::Error; the sanitizers
// report every read outside the input.
#include <cstddef>
#include <cstdint>
#include <span>

#include "installer/game_executable.h"
#include "installer/installer.h"
#include "installer/setup_name.h"
#include "pe/pe_image.h"
#include "sha256/sha256.h"
#include "toolerror/tool_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  volatile char sink = 0;
  try {
    const installer::Contents contents = installer::Read(file);
    for (const auto& entry : contents.entries) sink = sink ^ sha256::Hex(entry)[0];
  } catch (const toolerror::Error&) {
  }
  try {
    const pe::Headers headers = pe::ReadHeaders(file);
    for (const std::uint8_t byte : pe::FindResource(file, headers, 14, "MAINICON")) {
      sink = static_cast<char>(sink ^ byte);
    }
  } catch (const toolerror::Error&) {
  }
  try {
    sink = static_cast<char>(sink ^ installer::DeclaresExecutionLevel(file));
  } catch (const toolerror::Error&) {
  }
  sink = static_cast<char>(sink ^ installer::DescribeGameExecutable(file).back());
  return 0;
}
