// Writes the pack fuzzer's seeds into a directory: both kinds of stub as they are, and each
// signed, its certificate table after the headers.
#include <filesystem>
#include <string>

#include "pack_fuzz_input.h"
#include "support/fuzz_seeds.h"

int main(int argc, char** argv) {
  const auto found = fuzz_seeds::Directory(argc, argv, "pack_fuzz_seeds");
  if (!found) return 2;
  int n = 0;
  for (const bool pe32_plus : {false, true}) {
    const pe_samples::Bytes form = formwriter::BuildFormResource(pe_samples::SmallEntries());
    const std::size_t unsigned_size =
        pe_samples::Build(pe_samples::SmallInstaller(pe32_plus, false, form)).file.size();
    for (const bool signed_like : {false, true}) {
      const pe_samples::Bytes file =
          pe_samples::Build(pe_samples::SmallInstaller(pe32_plus, signed_like, form)).file;
      pe_samples::Bytes seed = {static_cast<std::uint8_t>(pe32_plus)};
      seed.insert(seed.end(), file.begin(), file.begin() + pack_fuzz::kHeaderBytes);
      seed.insert(seed.end(), file.begin() + static_cast<std::ptrdiff_t>(unsigned_size),
                  file.end());
      fuzz_seeds::Write(*found / ("stub" + std::to_string(n++)), seed);
    }
  }
  return 0;
}
