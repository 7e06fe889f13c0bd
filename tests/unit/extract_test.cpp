// Writing payload entries to files: the bytes, the target's states before and after, the bounds.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "payload/payload.h"
#include "services/services.h"
#include "support/temp_dir.h"
#include "support/test_form.h"

namespace {

namespace fs = std::filesystem;

// Clears the write bit for owner, group and others, so the target stays read-only whichever of
// them the test process runs as.
void MakeReadOnly(const std::string& path) {
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

// Only the owner's write bit is checked, because that is the bit that decides whether the test
// process can write the file.
bool IsWritable(const std::string& path) {
  return (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
}

TEST(ExtractTest, SampleEntriesComeOutAsStored) {
  const std::array<formwriter::Bytes, 4> entries = {
      formwriter::SampleEntry(0), formwriter::SampleEntry(1), formwriter::SampleEntry(2),
      formwriter::SampleEntry(3)};
  TestForm form(entries);
  TempDir temp;
  for (int i = 0; i < 4; ++i) {
    const std::string target = temp.Path("entry" + std::to_string(i));
    ASSERT_TRUE(ExtractPayloadEntry(i, target)) << i;
    EXPECT_EQ(temp.ReadFile("entry" + std::to_string(i)), AsString(entries[i])) << i;
  }
  // The directory is read after the extractions above. Entry 3's expected offset is the sum
  // 2460672 + 201960 + 807055 = 3469687.
  EXPECT_EQ(PayloadDirectory[3].Offset, 2460672 + 201960 + 807055);
  EXPECT_EQ(PayloadDirectory[3].Size, 2886);
}

// What stood at the target before, and what the extraction makes of it.
TEST(ExtractTest, TargetStates) {
  TestForm form(SmallEntries());
  const std::string entry1 = AsString(SmallEntries()[1]);
  // Each case prepares the target with `arrange`, then extracts entry 1 onto the path "t".
  const struct {
    const char* name;
    void (*arrange)(const TempDir&);
    bool result;
    const char* after;  // content afterwards; nullptr: no file
  } cases[] = {
      {"missing target is created", [](const TempDir&) {}, true, entry1.c_str()},
      {"existing target is replaced", [](const TempDir& t) { t.WriteFile("t", "old old old"); },
       true, entry1.c_str()},
      {"read-only target is replaced",
       [](const TempDir& t) { MakeReadOnly(t.WriteFile("t", "old")); }, true, entry1.c_str()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    c.arrange(temp);
    EXPECT_EQ(ExtractPayloadEntry(1, temp.Path("t")), c.result);
    EXPECT_EQ(temp.ReadFile("t"), c.after);
    // Every case ends with a writable file. Even a target that was read-only beforehand does not
    // stay read-only after it is replaced.
    EXPECT_TRUE(IsWritable(temp.Path("t")));
  }
}

TEST(ExtractTest, TargetThatCannotBeCreatedGivesFalse) {
  TestForm form(SmallEntries());
  TempDir temp;
  // No directory is made for it.
  EXPECT_FALSE(ExtractPayloadEntry(0, temp.Path("missing/dir/t")));
  EXPECT_FALSE(fs::exists(temp.Path("missing")));

  // Another program holds it open: it stays as it was.
  temp.WriteFile("held", "old");
  {
    TFileStream other(temp.Path("held"), TFileStream::fmOpenRead);
    // An open handle from another stream makes the write fail. The check after the block shows the
    // old content was not truncated or partly overwritten before the failure.
    EXPECT_FALSE(ExtractPayloadEntry(0, temp.Path("held")));
  }
  EXPECT_EQ(temp.ReadFile("held"), "old");
}

TEST(ExtractTest, EmptyEntryGivesAnEmptyFile) {
  // Record 2 is rewritten to offset 5 with size 0. A zero-size entry counts as success and still
  // empties an existing target.
  TestForm form(ResourceWithRecord(SmallEntries(), 2, 5, 0));
  TempDir temp;
  temp.WriteFile("t", "old");
  EXPECT_TRUE(ExtractPayloadEntry(2, temp.Path("t")));
  EXPECT_EQ(temp.ReadFile("t"), "");
}

TEST(ExtractTest, EntryMayEndExactlyAtTheEndOfTheBlock) {
  // Offset kEntryAreaBytes - 4 plus size 4 ends exactly at kEntryAreaBytes. That end is accepted,
  // and those last four bytes of the entry area are zeros.
  TestForm form(ResourceWithRecord(SmallEntries(), 3, container::kEntryAreaBytes - 4, 4));
  TempDir temp;
  EXPECT_TRUE(ExtractPayloadEntry(3, temp.Path("t")));
  EXPECT_EQ(temp.ReadFile("t"), std::string(4, '\0'));
}

// Out of bounds: false, and the target is not touched (it stays read-only).
TEST(ExtractTest, IndexOrRecordOutsideTheContainerGivesFalseBeforeTouchingTheTarget) {
  // In "one byte past the block", kEntryAreaBytes - 3 + 4 ends one byte beyond the area. In the
  // overflow case, INT32_MAX + INT32_MAX wraps to -2 in 32 bits, so a bounds check done on the
  // wrapped sum would let it through.
  const struct {
    const char* name;
    std::int32_t index;
    std::int32_t offset;  // record of entry `index` (or 0) rewritten to these
    std::int32_t size;
  } cases[] = {
      {"index -1", -1, 0, 1},
      {"index 4", 4, 0, 1},
      {"negative offset", 1, -1, 4},
      {"negative size", 1, 0, -1},
      {"one byte past the block", 1, container::kEntryAreaBytes - 3, 4},
      {"offset past the block", 1, container::kEntryAreaBytes + 1, 0},
      {"sum overflows 32 bits", 1, INT32_MAX, INT32_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // When the index is out of range, record 0 is rewritten with a valid offset 0 and size 1. The
    // failure then comes from the index alone.
    const int record = (c.index >= 0 && c.index < 4) ? c.index : 0;
    TestForm form(ResourceWithRecord(SmallEntries(), record, c.offset, c.size));
    TempDir temp;
    const std::string target = temp.WriteFile("t", "untouched");
    MakeReadOnly(target);
    // Extraction is expected to fail while the target is read-only. The next lines confirm the
    // target was neither rewritten nor made writable.
    EXPECT_FALSE(ExtractPayloadEntry(c.index, target));
    EXPECT_EQ(temp.ReadFile("t"), "untouched");
    EXPECT_FALSE(IsWritable(target));
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
  }
}

TEST(ExtractTest, DirectoryIsReadAfreshAndTheOrderDoesNotMatter) {
  TestForm form(SmallEntries());
  TempDir in_order;
  TempDir reversed;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(ExtractPayloadEntry(i, in_order.Path(std::to_string(i))));
  for (int i = 3; i >= 0; --i) {
    // The global copy is spoiled before every call, yet each extraction still succeeds. So
    // ExtractPayloadEntry must reread the directory from the resource each time. Extracting the
    // same entry twice checks that a repeated write gives the same bytes.
    PayloadDirectory[i] = {-7, -7};  // a stale copy must not be used
    ASSERT_TRUE(ExtractPayloadEntry(i, reversed.Path(std::to_string(i))));
    ASSERT_TRUE(ExtractPayloadEntry(i, reversed.Path(std::to_string(i))));
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(in_order.ReadFile(std::to_string(i)), AsString(SmallEntries()[i]));
    EXPECT_EQ(reversed.ReadFile(std::to_string(i)), AsString(SmallEntries()[i]));
  }
}

// A container the build got wrong gives false, never a read outside the picture.
TEST(ExtractTest, PictureThatCannotHoldTheContainerGivesFalse) {
  formwriter::Bytes top_down =
      formwriter::BuildBitmapFile(formwriter::BuildPixelBlock(SmallEntries()));
  const std::int32_t negative_height = -container::kBitmapHeight;
  // In the BMP file layout, bytes 22 to 25 hold the info header's height, little-endian. A
  // negative height marks a top-down bitmap, and this loop writes -kBitmapHeight there byte by
  // byte.
  for (int i = 0; i < 4; ++i) {
    top_down[22 + i] =
        static_cast<std::uint8_t>(static_cast<std::uint32_t>(negative_height) >> (8 * i));
  }
  const struct {
    const char* name;
    formwriter::Bytes picture;
  } cases[] = {
      {"empty bitmap", formwriter::BuildPictureData("TBitmap", {})},
      {"top-down bitmap", formwriter::BuildPictureData("TBitmap", top_down)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestForm form(formwriter::BuildStoredForm(c.picture));
    TempDir temp;
    // Both malformed pictures give false, and no target file is created.
    EXPECT_FALSE(ExtractPayloadEntry(0, temp.Path("t")));
    EXPECT_FALSE(fs::exists(temp.Path("t")));
  }
}

// The check before the first change: all four records inside the entry area, or no payload.
TEST(ExtractTest, PayloadIntactOnlyWhenEveryRecordLiesInTheEntryArea) {
  // Four zero-length entries still form an intact payload.
  const std::array<formwriter::Bytes, 4> empty_entries{};
  formwriter::Bytes stub = formwriter::BuildPixelBlock(SmallEntries());
  for (int i = 0; i < 4; ++i) {
    // Directory records are 8 bytes apart, with Size at byte 4 of each record.
    for (int b = 0; b < 4; ++b) stub[8 * i + 4 + b] = 0xFF;  // every Size -1
  }
  const struct {
    const char* name;
    formwriter::Bytes resource;
    bool intact;
  } cases[] = {
      {"the entries as built", formwriter::BuildFormResource(SmallEntries()), true},
      {"four empty entries", formwriter::BuildFormResource(empty_entries), true},
      {"a stub's directory, every Size -1",
       formwriter::BuildStoredForm(
           formwriter::BuildPictureData("TBitmap", formwriter::BuildBitmapFile(stub))),
       false},
      {"record 2 past the entry area",
       ResourceWithRecord(SmallEntries(), 2, container::kEntryAreaBytes - 3, 4), false},
      {"record 3 with a negative offset", ResourceWithRecord(SmallEntries(), 3, -1, 1), false},
      {"record 0 with a negative size", ResourceWithRecord(SmallEntries(), 0, 0, -1), false},
      {"an empty bitmap", formwriter::BuildStoredForm(formwriter::BuildPictureData("TBitmap", {})),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // PayloadIntact reads whichever form is currently installed, so it is called inside this
    // case's TestForm scope.
    TestForm form(c.resource);
    EXPECT_EQ(PayloadIntact(), c.intact);
  }
}

}  // namespace
