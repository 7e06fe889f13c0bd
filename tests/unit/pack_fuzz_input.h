// What the pack fuzzer makes of an input: the first byte picks a PE32 or a PE32+ stub built here
// with a full pixel block; the next bytes, up to kHeaderBytes, stand in place of its headers (the
// DOS and PE headers, the data directories with the certificate entry, the section table); the
// rest is appended to the file, where a signature's certificate table lies.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "formwriter/form_writer.h"
#include "pe_samples.h"

namespace pack_fuzz {

constexpr std::size_t kHeaderBytes = 1024;

// A stub as the build leaves one, carrying the small entries; built once per kind.
inline const pe_samples::Bytes& Stub(bool pe32_plus) {
  static const pe_samples::Bytes stubs[2] = {
      pe_samples::Build(
          pe_samples::SmallInstaller(false, false,
                                     formwriter::BuildFormResource(pe_samples::SmallEntries())))
          .file,
      pe_samples::Build(pe_samples::SmallInstaller(
                            true, false, formwriter::BuildFormResource(pe_samples::SmallEntries())))
          .file,
  };
  return stubs[pe32_plus ? 1 : 0];
}

inline pe_samples::Bytes StubFor(std::span<const std::uint8_t> input) {
  if (input.empty()) return {};
  pe_samples::Bytes stub = Stub(input[0] & 1);
  const std::span<const std::uint8_t> rest = input.subspan(1);
  const std::size_t header = std::min({rest.size(), kHeaderBytes, stub.size()});
  std::copy_n(rest.begin(), header, stub.begin());
  stub.insert(stub.end(), rest.begin() + static_cast<std::ptrdiff_t>(header), rest.end());
  return stub;
}

}  // namespace pack_fuzz
