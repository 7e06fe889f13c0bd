// The program and the kit find the payload the same way: a bitmap whose biSizeImage is larger
// than stride x height gives both the same pixel block, to the end of the pixel bytes it loaded,
// and a record that lies in the bytes past the last row is an entry to both.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "form_samples.h"
#include "installer/installer.h"
#include "payload/payload.h"
#include "pe_samples.h"
#include "support/temp_dir.h"
#include "support/test_form.h"

namespace {

using samples::Bytes;

// A 16 x 6 bitmap (stride x height: 96 bytes) with biSizeImage `size_image`, followed by 112
// pixel bytes in its file that carry `entries` back to back behind the directory.
Bytes ContainerBmp(std::uint32_t size_image, const std::array<Bytes, 4>& entries) {
  constexpr std::size_t kWritten = 112;
  Bytes bmp = samples::BuildBmp({16, 6, 8, 2, 2, size_image, kWritten});
  const std::size_t block = bmp.size() - kWritten;
  std::fill(bmp.begin() + static_cast<std::ptrdiff_t>(block), bmp.end(), 0);
  std::size_t offset = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    samples::Poke(bmp, block + 8 * i, offset, 4);
    samples::Poke(bmp, block + 8 * i + 4, entries[i].size(), 4);
    std::copy(entries[i].begin(), entries[i].end(),
              bmp.begin() + static_cast<std::ptrdiff_t>(block + 32 + offset));
    offset += entries[i].size();
  }
  return bmp;
}

TEST(PayloadBlock, TheProgramAndTheKitTakeTheSameEntries) {
  // 76 bytes of entries: entry 3 ends 12 bytes past the 64 that stride x height leaves them.
  const std::array<Bytes, 4> entries = {Bytes(20, 'a'), Bytes(10, 'b'), Bytes{}, Bytes(46, 'd')};
  const struct {
    const char* name;
    std::uint32_t size_image;
    bool carries;  // whether the entries lie inside the block
  } cases[] = {
      {"biSizeImage 0: stride x height, entry 3 past the block", 0, false},
      {"biSizeImage equal to stride x height, entry 3 past the block", 96, false},
      {"biSizeImage 16 bytes more: entry 3 inside the block", 112, true},
      {"biSizeImage 12 bytes more: entry 3 ends at the block's end", 108, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bmp = ContainerBmp(c.size_image, entries);
    const Bytes form = samples::SmallForm(bmp);

    // The program's extraction.
    TestForm test_form(form);
    EXPECT_EQ(PayloadIntact(), c.carries);
    TempDir temp;
    for (int i = 0; i < 4; ++i) {
      const std::string name = "entry" + std::to_string(i);
      const bool in_block = c.carries || i < 3;
      EXPECT_EQ(ExtractPayloadEntry(i, temp.Path(name)), in_block) << name;
      if (in_block) {
        EXPECT_EQ(temp.ReadFile(name), AsString(entries[i])) << name;
      }
    }

    // The kit's reader, on an installer carrying the same form.
    const Bytes file = pe_samples::Build(pe_samples::SmallInstaller(false, false, form)).file;
    const installer::Contents contents = installer::Read(file);
    EXPECT_EQ(contents.block.size(), c.size_image == 0 ? 96u : c.size_image);
    EXPECT_EQ(contents.CarriesPatch(), c.carries) << contents.no_patch;
    if (!c.carries) continue;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_TRUE(std::ranges::equal(contents.entries[i], entries[i])) << "entry " << i;
    }
  }
}

}  // namespace
