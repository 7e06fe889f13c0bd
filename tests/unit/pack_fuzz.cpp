// libFuzzer entry: the kit's pack on a stub whose headers and trailing bytes come from the input
// (pack_fuzz_input.h): the installer reader, the signature's removal, the new pixel block and
// the checksum. Any input must either pack or raise std::runtime_error with its one line; the
// sanitizers report every access outside the stub.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "installer/pack.h"
#include "pack_fuzz_input.h"
#include "payloadfolder/payload_folder.h"
#include "support/fuzz_seeds.h"

namespace {

// The payload folder every stub is packed with, its Duskhollow.exe a program that pack takes, so
// that every stub that reads goes on to the packing; removed when the fuzzer ends.
class PayloadFolder {
 public:
  PayloadFolder()
      : path_(std::filesystem::temp_directory_path() /
              ("oprava-pack-fuzz-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)))) {
    auto entries = pe_samples::SmallEntries();
    entries[0] = pe_samples::SmallProgram().file;
    for (int i = 0; i < 4; ++i) {
      const std::filesystem::path file = path_ / payloadfolder::FolderPath(i);
      std::filesystem::create_directories(file.parent_path());
      fuzz_seeds::Write(file, entries[static_cast<std::size_t>(i)]);
    }
  }
  ~PayloadFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const PayloadFolder folder;
  pe_samples::Bytes stub = pack_fuzz::StubFor(std::span<const std::uint8_t>(data, size));
  installer::PackNotes notes;
  try {
    const pe_samples::Bytes packed =
        installer::PackInstaller(std::move(stub), "stub", folder.Path(), notes);
    volatile std::uint8_t sink = packed.empty() ? 0 : packed.back();
    (void)sink;
  } catch (const std::runtime_error&) {
  }
  return 0;
}
