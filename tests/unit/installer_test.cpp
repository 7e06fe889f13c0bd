// The installer reader and the kit's list, verify and extract, on PE32 and PE32+ images built
// here, signed-like or not: the listing; every cut and every lying field gives one error line and
// no read outside the file (each input lies in a buffer of exactly its size, so the sanitizers
// see a read past it); a stub's directory; verify and extract against a game folder; pack's
// output and warning through the tool; SHA-256 against the standard vectors and sha256sum.
#include "installer/installer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "files/files.h"
#include "form_samples.h"
#include "formwriter/form_writer.h"
#include "pe/pe_checksum.h"
#include "pe_samples.h"
#include "sha256/sha256.h"
#include "support/temp_dir.h"
#include "toolerror/tool_error.h"

namespace {

namespace fs = std::filesystem;
using pe_samples::Bytes;
using pe_samples::Places;
using samples::Poke;

// Turns each character of `text` into one byte, so the messages and file contents written as
// strings here can be hashed, written or compared as Bytes.
Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// The digest of `bytes` as sha256::Hex writes it; the expected digests here are lowercase hex, so
// the listings built from this helper only match if the tool prints digests the same way.
std::string Hex(std::span<const std::uint8_t> bytes) {
  return sha256::Hex(bytes);
}

// ---------------------------------------------------------------------------------------------
// SHA-256

TEST(Sha256, StandardVectors) {
  // One million 'a' bytes, built once before the table so that the last case can hold it like the
  // shorter messages.
  const std::string million(1000000, 'a');
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // Each case is checked twice: once through Hex in one call, then through Update in pieces and
  // Finish, with the bytes turned into hex here so that the piecewise path does not go through
  // sha256::Hex.
  for (const auto& c : cases) {
    const Bytes message = Text(c.message);
    EXPECT_EQ(Hex(message), c.digest) << c.message.size() << " bytes";
    // Fed in pieces that straddle the 64-byte blocks: the same digest.
    for (const std::size_t piece : {1, 7, 63, 64, 65}) {
      sha256::Sha256 hash;
      for (std::size_t at = 0; at < message.size(); at += piece) {
        // The last piece is cut to what is left: for "abc" and pieces of 7, at = 0 takes min(7, 3)
        // = 3 bytes and the loop ends.
        hash.Update(std::span(message).subspan(at, std::min(piece, message.size() - at)));
      }
      std::string hex;
      char two[3];
      for (const std::uint8_t byte : hash.Finish()) {
        // `two` holds two hex digits and the terminating zero, which is why it has 3 chars and
        // snprintf gets sizeof two.
        std::snprintf(two, sizeof two, "%02x", byte);
        hex += two;
      }
      EXPECT_EQ(hex, c.digest) << c.message.size() << " bytes in pieces of " << piece;
    }
  }
}

TEST(Sha256, AgreesWithSha256sum) {
  // `command -v` exits non-zero when sha256sum is not on the path, and the test is then skipped
  // rather than failed.
  if (std::system("command -v sha256sum >/dev/null") != 0) GTEST_SKIP() << "no sha256sum";
  TempDir dir;
  // Every length around the padding's turning points, and longer ones.
  std::vector<std::size_t> lengths;
  // Every length from 0 to 130 passes the points where padding changes: a message of up to 55
  // bytes pads within its last block, while 56 to 63 bytes need one more block for the 8-byte
  // length, and the same again at 119/120.
  for (std::size_t n = 0; n <= 130; ++n) lengths.push_back(n);
  // Longer lengths, including just below and at 4096 and lengths that are not whole blocks, so
  // that long runs of full blocks and an odd tail are both hashed.
  for (const std::size_t n : {1000, 4095, 4096, 65537, 1000003}) lengths.push_back(n);
  // The command runs inside the temporary folder so sha256sum prints the bare file names, which
  // are what the expected lines hold.
  std::string command = "cd '" + dir.Root().string() + "' && sha256sum";
  std::vector<std::string> expected;
  // A fixed seed, so every run hashes the same bytes and a failure can be repeated.
  std::uint32_t state = 12345;
  for (const std::size_t n : lengths) {
    std::string bytes(n, '\0');
    // Each byte is the top 8 bits of the next state of a linear congruential generator, stepped in
    // 32-bit unsigned arithmetic where overflow wraps.
    for (char& c : bytes) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    const std::string name = "m" + std::to_string(n);
    dir.WriteFile(name, bytes);
    command += " " + name;
    // sha256sum prints the digest, two spaces and the name, one line per file in the order given
    // on its command line, so these lines are built in that same order.
    expected.push_back(Hex(Text(bytes)) + "  " + name);
  }
  command += " > sums.txt";
  // All files are hashed by one sha256sum run, whose output goes to sums.txt; a non-zero status
  // stops the test before sums.txt is read.
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::istringstream sums(dir.ReadFile("sums.txt"));
  std::string line;
  for (const std::string& want : expected) {
    // ASSERT, not EXPECT: if sha256sum printed fewer lines, the test stops instead of comparing
    // the remaining wants with the last line read.
    ASSERT_TRUE(std::getline(sums, line));
    EXPECT_EQ(line, want);
  }
}

// ---------------------------------------------------------------------------------------------
// The reader on small installers

struct Shape {
  // Printed as the test's name through PrintTo and the instantiation's name generator, so it holds
  // only letters, digits and underscores.
  const char* name;
  // Selects a PE32+ image instead of a PE32 one; the reader must report the same kind back, and
  // the listing says x86-64 for it.
  bool pe32_plus;
  // Passed on to pe_samples::SmallInstaller; SmallListing expects such an image to be listed as
  // signed.
  bool signed_like;
};

// gtest calls this to print a Shape in failure messages; only the name is printed.
void PrintTo(const Shape& shape, std::ostream* out) {
  *out << shape.name;
}

// Both image kinds, each signed-like or not; the reader tests run on all four, while the tool
// tests mostly take kShapes[0], the plain PE32 one.
const Shape kShapes[] = {
    {"PE32", false, false},
    {"PE32_signed", false, true},
    {"PE32plus", true, false},
    {"PE32plus_signed", true, true},
};

// The stored form whose bitmap's pixel block is the small container of SmallEntries; its size is
// the resource size that ReadsTheEntries and SmallListing expect.
Bytes SmallForm() {
  return samples::SmallForm(pe_samples::SmallContainerBmp(pe_samples::SmallEntries()));
}

// The built image and the Places that record where each part of it landed, which Where turns into
// file offsets.
pe_samples::Built SmallInstaller(const Shape& shape) {
  return pe_samples::Build(
      pe_samples::SmallInstaller(shape.pe32_plus, shape.signed_like, SmallForm()));
}

// What the reader raises for `file`, or why it carries no patch, or "" when it reads its
// entries. It reads a copy of exactly the file's size.
std::string ReadFails(const Bytes& file) {
  const Bytes exact(file);
  try {
    // An installer read without a throw still fails this check when no_patch is non-empty, so a
    // stub's directory counts as a refusal here too.
    return installer::Read(exact).no_patch;
  } catch (const toolerror::Error& error) {
    const std::string message = error.what();
    // A throw whose message is empty is mapped to a non-empty marker, so EveryCutFails cannot take
    // it for a successful read.
    return message.empty() ? "(empty message)" : message;
  }
}

// The line after "oprava-kit: FILE: " by which verify and extract refuse `file`.
std::string Refusal(const Bytes& file) {
  const Bytes exact(file);
  try {
    // NoPatchRefusal gives the words verify and extract print for a file that was read but carries
    // no patch.
    return installer::NoPatchRefusal(installer::Read(exact));
  } catch (const toolerror::Error& error) {
    // A reader error is wrapped in the same words the tool prints, so BadFilesGiveOneLine can
    // compare the tool's error stream exactly with this string.
    return std::string("not an installer of this project: ") + error.what() +
           " (oprava-kit pack makes one from the kit's stub/Oprava.exe)";
  }
}

// File offsets in a small installer.
struct Where {
  // Holds references: the Places, and the TFORM1 entry of its resource list, must outlive the
  // Where, which in these tests means the Built they come from stays in scope.
  explicit Where(const Places& at) : at(at), r(at.resource[pe_samples::kTForm1]) {}
  std::size_t Rsrc(std::size_t relative) const { return at.rsrc + relative; }
  // The stored form's file offset: the .rsrc section's file offset plus the offset of the resource
  // data within it.
  std::size_t Form() const { return Rsrc(r.data); }
  // samples::kBmp is where the BMP's first byte sits in a form built like SmallForm, so this is
  // the 'B' of "BM" in the file.
  std::size_t Bmp() const { return Form() + samples::kBmp; }
  // Directory record `i` of the pixel block: after the BMP's headers and its 2-colour table.
  std::size_t Record(int i) const { return Bmp() + 14 + 40 + 8 + 8 * static_cast<std::size_t>(i); }
  // Section headers are 40 bytes each; the lies use Section(0) as .text and Section(1) as .rsrc,
  // poking +8 (virtual size), +16 (raw size) and +20 (raw data offset).
  std::size_t Section(int i) const { return at.section_table + 40 * static_cast<std::size_t>(i); }
  // Each data directory is an address then a size, 4 bytes each; index 2 is the resource table and
  // index 4 the certificate table, whose first field is a file offset rather than an RVA.
  std::size_t Directory(int i) const {
    return at.data_directories + 8 * static_cast<std::size_t>(i);
  }

  const Places& at;
  const Places::Of& r;
};

// Offset of the first `text` in `file`.
std::size_t Find(const Bytes& file, const std::string& text) {
  // A missing text is recorded as a test failure but the call still returns, giving file.size().
  const auto found = std::search(file.begin(), file.end(), text.begin(), text.end());
  EXPECT_NE(found, file.end()) << text;
  return static_cast<std::size_t>(found - file.begin());
}

// One way to make a small installer lie about itself, and a part of the single error line the
// reader must give for it.
struct Lie {
  const char* name;
  // Changes a fresh copy of the built file, so each lie is tested alone.
  std::function<void(Bytes&, const Where&)> make;
  // Matched as a substring, so a lie can pin a whole message or only its start where the rest
  // holds offsets that depend on the shape.
  std::string message;  // a part of the error's line
};

// The high bit of a resource directory entry's offset marks a subdirectory; in a name entry it
// marks a name string, with the low 31 bits as the offset.
const std::uint32_t kHigh = 0x80000000u;

// Built anew at each call because the lambdas capture nothing; LyingFieldsFail runs them through
// the reader and BadFilesGiveOneLine through the tool.
std::vector<Lie> Lies() {
  return {
      // Headers and sections.
      {"no MZ", [](Bytes& f, const Where&) { f[0] = 'Z'; }, "not a PE file: no MZ signature"},
      {"PE header past the end", [](Bytes& f, const Where&) { Poke(f, 0x3C, f.size() - 10, 4); },
       "PE header at offset"},
      {"no PE signature", [](Bytes& f, const Where& w) { f[w.at.pe_header + 1] = 'X'; },
       "not a PE file: no PE signature at offset 64"},
      {"optional header size past the end",
       [](Bytes& f, const Where& w) { Poke(f, w.at.pe_header + 20, 0xFFFF, 2); },
       "optional header at offset 88 (65535 bytes) runs past the end of the file"},
      {"optional header too short",
       [](Bytes& f, const Where& w) { Poke(f, w.at.pe_header + 20, 90, 2); },
       "optional header of 90 bytes is shorter than"},
      {"unknown magic", [](Bytes& f, const Where& w) { Poke(f, w.at.optional_header, 0x107, 2); },
       "unknown optional header magic 0x107"},
      {"two data directories",
       [](Bytes& f, const Where& w) { Poke(f, w.at.data_directories - 4, 2, 4); },
       "no resource directory"},
      {"section count past the end",
       [](Bytes& f, const Where& w) { Poke(f, w.at.pe_header + 6, 0xFFFF, 2); },
       "section table of 65535 sections"},
      {"no sections", [](Bytes& f, const Where& w) { Poke(f, w.at.pe_header + 6, 0, 2); },
       "resource directory (RVA 0x2000) lies in no section's data"},
      {".rsrc data past the end",
       [](Bytes& f, const Where& w) { Poke(f, w.Section(1) + 20, f.size(), 4); },
       "data of section .rsrc at offset"},
      {".rsrc raw size wraps",
       [](Bytes& f, const Where& w) { Poke(f, w.Section(1) + 16, 0xFFFFFFF0u, 4); },
       "data of section .rsrc at offset"},
      {"certificate table past the end",
       [](Bytes& f, const Where& w) {
         // The certificate table starts 4 bytes before the end of the file and is 8 bytes long, so
         // its last 4 bytes lie outside the file.
         Poke(f, w.Directory(4), f.size() - 4, 4);
         Poke(f, w.Directory(4) + 4, 8, 4);
       },
       "certificate table at offset"},
      {"certificate table wraps",
       [](Bytes& f, const Where& w) {
         // The offset 0xFFFFFFF8 plus 0x10 exceeds 32 bits; added in 32 bits it would wrap to 8
         // and seem to lie inside the file, so the reader must add in a wider type.
         Poke(f, w.Directory(4), 0xFFFFFFF8u, 4);
         Poke(f, w.Directory(4) + 4, 0x10, 4);
       },
       "certificate table at offset 4294967288"},
      // The resource directory.
      {"no resource directory", [](Bytes& f, const Where& w) { Poke(f, w.Directory(2), 0, 8); },
       "no resource directory"},
      {"resource directory outside the sections",
       [](Bytes& f, const Where& w) { Poke(f, w.Directory(2), 0x9000, 4); },
       "resource directory (RVA 0x9000) lies in no section's data"},
      {"resource directory size past the section",
       [](Bytes& f, const Where& w) { Poke(f, w.Directory(2) + 4, 0x100000, 4); },
       "resource directory (RVA 0x2000, 1048576 bytes) runs past the end of section .rsrc"},
      {".rsrc shorter in memory than the directory",
       [](Bytes& f, const Where& w) { Poke(f, w.Section(1) + 8, 16, 4); },
       "runs past the end of section .rsrc"},
      {"root entry count", [](Bytes& f, const Where& w) { Poke(f, w.Rsrc(14), 0xFFFF, 2); },
       "resource type directory's 65536 entries at offset 16"},
      {"type directory past the end",
       [](Bytes& f, const Where& w) { Poke(f, w.Rsrc(w.r.type_entry + 4), kHigh | 0x7FFFFFF0, 4); },
       "RCDATA directory at offset 2147483632 (16 bytes) runs past the end of the resource "
       "directory"},
      {"type entry leads to data",
       [](Bytes& f, const Where& w) { Poke(f, w.Rsrc(w.r.type_entry + 4), 0x10, 4); },
       "RCDATA entry of the resource directory is not a directory"},
      {"no RCDATA: TFORM1 under another type",
       [](Bytes& f, const Where& w) { Poke(f, w.Rsrc(w.r.type_entry), 11, 4); },
       "no RCDATA resources"},
      {"name string past the end",
       [](Bytes& f, const Where& w) { Poke(f, w.Rsrc(w.r.name_entry), kHigh | 0x7FFFFFFF, 4); },
       "resource name at offset 2147483647"},
      {"name length past the end",
       [](Bytes& f, const Where& w) { Poke(f, w.Rsrc(w.r.name_string), 0xFFFF, 2); },
       "resource name at offset"},
      {"no TFORM1", [](Bytes& f, const Where& w) { f[w.Rsrc(w.r.name_string) + 2] = 'X'; },
       "no RCDATA TFORM1 resource"},
      {"TFORM1 by number", [](Bytes& f, const Where& w) { Poke(f, w.Rsrc(w.r.name_entry), 1, 4); },
       "no RCDATA TFORM1 resource"},
      {"name entry leads to data",
       [](Bytes& f, const Where& w) { Poke(f, w.Rsrc(w.r.name_entry + 4), 0x10, 4); },
       "RCDATA TFORM1 entry is not a directory"},
      {"no language",
       [](Bytes& f, const Where& w) { Poke(f, w.Rsrc(w.r.name_directory + 14), 0, 2); },
       "RCDATA TFORM1 has no language"},
      {"language entry leads back to its directory",
       [](Bytes& f, const Where& w) {
         // The language entry points at the name directory itself, with the subdirectory bit set,
         // where a data entry must be.
         Poke(f, w.Rsrc(w.r.language_entry + 4), kHigh | w.r.name_directory, 4);
       },
       "RCDATA TFORM1's language entry is not a data entry"},
      {"data entry past the end",
       [](Bytes& f, const Where& w) { Poke(f, w.Rsrc(w.r.language_entry + 4), 0x7FFFFFF8, 4); },
       "RCDATA TFORM1 data entry at offset 2147483640"},
      {"data outside the sections",
       [](Bytes& f, const Where& w) { Poke(f, w.Rsrc(w.r.data_entry), 0x50000, 4); },
       "RCDATA TFORM1 data (RVA 0x50000) lies in no section's data"},
      {"data runs past .text",
       [](Bytes& f, const Where& w) { Poke(f, w.Rsrc(w.r.data_entry), pe_samples::kTextRva, 4); },
       "runs past the end of section .text"},
      {"data size past the section",
       [](Bytes& f, const Where& w) { Poke(f, w.Rsrc(w.r.data_entry + 4), 0xFFFFFFFFu, 4); },
       "RCDATA TFORM1 data (RVA 0x"},
      // The stored form and its picture.
      {"form one byte short",
       [](Bytes& f, const Where& w) {
         // The size is one less than the stored form's length, so the form's last byte falls
         // outside the resource and the stored form reader runs out of bytes.
         Poke(f, w.Rsrc(w.r.data_entry + 4), SmallForm().size() - 1, 4);
       },
       "RCDATA TFORM1: Stored form: "},
      {"form signature", [](Bytes& f, const Where& w) { f[w.Form()] = 'X'; },
       "RCDATA TFORM1: Stored form: header: signature is not TPF0"},
      {"no Image1", [](Bytes& f, const Where&) { f[Find(f, "Image1") + 5] = '2'; },
       "form Form1 has no Image1"},
      {"no Picture.Data", [](Bytes& f, const Where&) { f[Find(f, "Picture.Data") + 11] = 'e'; },
       "Image1 has no binary Picture.Data"},
      {"graphic class", [](Bytes& f, const Where&) { f[Find(f, "TBitmap") + 6] = 'q'; },
       "Image1's picture: Picture: unknown graphic class 'TBitmaq'"},
      {"BMP length past the end",
       [](Bytes& f, const Where& w) { Poke(f, w.Bmp() - 4, 0x7FFFFFFF, 4); },
       "Image1's picture: Bitmap: BMP length 2147483647 runs past the end"},
      {"empty picture", [](Bytes& f, const Where& w) { Poke(f, w.Bmp() - 4, 0, 4); },
       "Image1's picture is empty"},
      {"4-bit bitmap", [](Bytes& f, const Where& w) { Poke(f, w.Bmp() + 28, 4, 2); },
       "Image1's bitmap is 4-bit; the payload needs an uncompressed 8-bit bottom-up bitmap"},
      {"top-down bitmap",
       [](Bytes& f, const Where& w) { Poke(f, w.Bmp() + 22, static_cast<std::uint32_t>(-6), 4); },
       "Image1's bitmap is 8-bit, top-down;"},
      {"compressed bitmap", [](Bytes& f, const Where& w) { Poke(f, w.Bmp() + 30, 1, 4); },
       "Image1's picture: Bitmap: compression 1 is not supported"},
      {"block smaller than the directory",
       [](Bytes& f, const Where& w) {
         // Height 1 and a biSizeImage of one row: at width 16 and 8 bits one row is 16 bytes, less
         // than the 32 bytes that four 8-byte records need.
         Poke(f, w.Bmp() + 22, 1, 4);
         Poke(f, w.Bmp() + 34, 16, 4);  // biSizeImage: one row
       },
       "pixel block of 16 bytes cannot hold the payload directory"},
      // The directory records.
      {"negative Offset",
       [](Bytes& f, const Where& w) { Poke(f, w.Record(0), static_cast<std::uint32_t>(-1), 4); },
       "directory record 0 (Offset -1, Size 20) lies outside the entry area of 64 bytes"},
      {"negative Size",
       [](Bytes& f, const Where& w) {
         // Stored as 0xFFFFFFF6; the reader reads the field as signed, and the message shows it as
         // -10.
         Poke(f, w.Record(1) + 4, static_cast<std::uint32_t>(-10), 4);
       },
       "directory record 1 (Offset 20, Size -10) lies outside"},
      {"one byte past the area",
       [](Bytes& f, const Where& w) {
         // Offset 30 plus Size 35 ends at 65, one byte past the 64-byte entry area, which is the
         // 96-byte block less the 32-byte directory.
         Poke(f, w.Record(3), 30, 4);
         Poke(f, w.Record(3) + 4, 35, 4);
       },
       "directory record 3 (Offset 30, Size 35) lies outside the entry area of 64 bytes"},
      {"Offset + Size beyond 32 bits",
       [](Bytes& f, const Where& w) {
         // Each field fits a signed 32-bit int, but their sum, 4294967294, does not; the reader
         // must still find the record outside the area.
         Poke(f, w.Record(2), 0x7FFFFFFF, 4);
         Poke(f, w.Record(2) + 4, 0x7FFFFFFF, 4);
       },
       "directory record 2 (Offset 2147483647, Size 2147483647) lies outside"},
  };
}

// Parameterized by Shape, so each test below runs once per entry of kShapes.
class SmallInstallers : public ::testing::TestWithParam<Shape> {};

// The lambda names each instance by its shape, for example
// SmallInstallers.ReadsTheEntries/PE32plus.
INSTANTIATE_TEST_SUITE_P(Shapes, SmallInstallers, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(SmallInstallers, ReadsTheEntries) {
  const Bytes file = SmallInstaller(GetParam()).file;
  // A separate copy, so the contents are read from a buffer of exactly the file's bytes.
  const Bytes exact(file);
  const installer::Contents contents = installer::Read(exact);
  EXPECT_EQ(contents.pe.pe32_plus, GetParam().pe32_plus);
  EXPECT_EQ(pe::Describe(contents.pe), GetParam().pe32_plus ? "PE32+ x86-64" : "PE32 i386");
  EXPECT_EQ(contents.resource_bytes, SmallForm().size());
  EXPECT_EQ(contents.form_name, "Form1");
  EXPECT_EQ(contents.form_class, "TForm1");
  EXPECT_EQ(contents.width, 16);
  // A 16 x 6 picture at 8 bits: rows of 16 bytes need no padding to 4, which gives the 96-byte
  // block checked next.
  EXPECT_EQ(contents.height, 6);
  EXPECT_EQ(contents.bit_count, 8);
  EXPECT_EQ(contents.block.size(), 96u);
  const auto entries = pe_samples::SmallEntries();
  // Entries are compared byte for byte with what SmallEntries returned when the container was
  // built.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_TRUE(std::equal(contents.entries[i].begin(), contents.entries[i].end(),
                           entries[i].begin(), entries[i].end()))
        << "entry " << i;
  }
}

TEST_P(SmallInstallers, EveryCutFails) {
  const Bytes file = SmallInstaller(GetParam()).file;
  // Every strict prefix, from 0 bytes to one byte short, must give an error; ReadFails copies each
  // prefix so that reading past its end reaches memory outside the buffer.
  for (std::size_t length = 0; length < file.size(); ++length) {
    const std::string error = ReadFails(Bytes(file.begin(), file.begin() + length));
    EXPECT_NE(error, "") << "cut at " << length;
    // Each error fits on one line, which the tool relies on when it prints it after the file's
    // name.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST_P(SmallInstallers, LyingFieldsFail) {
  // `built` stays alive for the whole test because `where` holds references into built.at.
  const pe_samples::Built built = SmallInstaller(GetParam());
  const Where where(built.at);
  for (const Lie& lie : Lies()) {
    // Starts again from the untouched file, so one lie's change does not carry into the next.
    Bytes file = built.file;
    lie.make(file, where);
    const std::string error = ReadFails(file);
    EXPECT_NE(error.find(lie.message), std::string::npos)
        << lie.name << ": \"" << error << "\" lacks \"" << lie.message << "\"";
    EXPECT_EQ(error.find('\n'), std::string::npos) << lie.name;
  }
}

// Files that are unusual but consistent must still be read; each case gives the size entry 3 must
// then have.
TEST_P(SmallInstallers, ReadsWhatIsOddButSound) {
  const pe_samples::Built built = SmallInstaller(GetParam());
  const Where w(built.at);
  const struct {
    const char* name;
    std::function<void(Bytes&)> make;
    std::size_t entry3_size;
  } cases[] = {
      {"name in lower case",
       [&](Bytes& f) {
         // OR-ing 0x20 lowers ASCII capitals; the name string is a 2-byte length then 2-byte
         // characters, so these are the first five letters of TFORM1, and the reader's name match
         // must then ignore case.
         for (std::size_t k = 0; k < 5; ++k) f[w.Rsrc(w.r.name_string) + 2 + 2 * k] |= 0x20;
       },
       30},
      {"record 3 ends at the end of the entry area",
       [&](Bytes& f) { Poke(f, w.Record(3) + 4, 34, 4); }, 34},
      {"bytes appended after everything", [](Bytes& f) { f.resize(f.size() + 100, 0xEE); }, 30},
      {"a section without data far away",
       [&](Bytes& f) {
         // A .text with no raw data and a raw offset at 0xFFFFFFFF: a section without data may
         // name any offset, and the reader must not check it against the file.
         Poke(f, w.Section(0) + 16, 0, 4);
         Poke(f, w.Section(0) + 20, 0xFFFFFFFFu, 4);
       },
       30},
      {".rsrc without a virtual size", [&](Bytes& f) { Poke(f, w.Section(1) + 8, 0, 4); }, 30},
  };
  for (const auto& c : cases) {
    Bytes file = built.file;
    c.make(file);
    const Bytes exact(file);
    try {
      const installer::Contents contents = installer::Read(exact);
      EXPECT_EQ(contents.entries[3].size(), c.entry3_size) << c.name;
      // Entry 0's size is checked as well, so a case that shifts the records would show here.
      EXPECT_EQ(contents.entries[0].size(), 20u) << c.name;
    } catch (const toolerror::Error& error) {
      // ADD_FAILURE rather than a fatal failure, so the remaining cases still run.
      ADD_FAILURE() << c.name << ": " << error.what();
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The kit's list, verify and extract

struct Outcome {
  // The process's exit status when it exited normally, or -1 when it did not.
  int exit_code;
  std::string out;
  std::string err;
};

// What a stub's listing says it is, and what an installer the kit's pack makes carries.
std::string KindLine(bool elevated, bool signed_file, bool pe32_plus) {
  // The listing's third line: which stub the file comes from, whether it is signed, and which
  // machines it runs on; the newline ends it.
  return std::string(elevated ? "elevated stub (asks for administrator rights at every start)"
                              : "plain stub (asks for administrator rights only where the game's "
                                "folder needs them)") +
         (signed_file ? ", signed (Authenticode; check it with osslsigncode verify or signtool "
                        "verify /pa)"
                      : ", not signed") +
         (pe32_plus ? ", x86-64 (not for 32-bit Windows)\n"
                    : ", i686 (Windows XP SP3 to 11, 32-bit and 64-bit)\n");
}

// Marked requireAdministrator; RealInstaller adds it as resource type 24, the manifest type, id 1.
const std::string kElevatedManifest =
    "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"><trustInfo "
    "xmlns=\"urn:schemas-microsoft-com:asm.v2\"><security><requestedPrivileges>"
    "<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>"
    "</requestedPrivileges></security></trustInfo></assembly>";

// An installer of the real container's size around `form` (the payload's, or a stub's), as the
// build leaves it: the checksum set. The elevated one has the manifest that asks for
// administrator rights; `code` is the program's one byte, another in another version of the kit.
pe_samples::Built RealInstaller(const Bytes& form, bool elevated, bool pe32_plus = false,
                                std::uint8_t code = 0xC3) {
  // Starts from the same small image layout, with `form` as TFORM1, and never signed-like, since
  // signing is done afterwards by Signed.
  pe_samples::Image image = pe_samples::SmallInstaller(pe32_plus, false, form);
  if (elevated) {
    // An extra resource after the image's own ones, built with an empty name for both type and id.
    image.resources.push_back(
        {{24, ""}, {1, ""}, 0, Bytes(kElevatedManifest.begin(), kElevatedManifest.end())});
  }
  pe_samples::Built built = pe_samples::Build(image);
  // Written before the checksum, so the checksum covers this byte; another value here makes an
  // installer the kit's verify takes for another version.
  built.file[0x200] = code;  // .text's data
  // The CheckSum field lies 64 bytes into the optional header for both PE32 and PE32+; it is set
  // last, after every other byte is final.
  pe::SetChecksum(built.file, built.at.optional_header + 64);
  return built;
}

// The four files the real installers here carry: entry 0 a Windows program, none empty.
std::array<Bytes, 4> KitEntries() {
  // Entry 0 is a small Windows program, 1536 bytes as the listing shows; the other three are 10, 5
  // and 21 bytes.
  return {pe_samples::SmallProgram().file, Bytes(10, 't'), Bytes{2, 5, 0, 0, 7},
          Text("[Game]\r\nVersion=1.2\r\n")};
}

// As a signer signs `file`: a certificate table appended and named in data directory 4, the PE
// checksum set anew over the signed file (as osslsigncode and signtool do), or left as it was.
Bytes Signed(Bytes file, bool new_checksum = true) {
  // The header offsets are read before the file grows, and the certificate goes after the old end,
  // so the offsets stay valid.
  const pe::Headers headers = pe::ReadHeaders(file);
  const Bytes certificate(1000, 0x30);
  // The certificate table's first field is a file offset: here the old file size, where the
  // certificate starts.
  Poke(file, headers.certificate_entry_at, file.size(), 4);
  Poke(file, headers.certificate_entry_at + 4, certificate.size(), 4);
  file.insert(file.end(), certificate.begin(), certificate.end());
  // Recomputed only after the certificate is appended, so the new checksum covers it; with
  // new_checksum false, the field keeps the value pack wrote.
  if (new_checksum) pe::SetChecksum(file, headers.checksum_at);
  return file;
}

class KitTool : public ::testing::Test {
 protected:
  // Runs the tool through the shell with each argument in single quotes, its two streams sent to
  // files in the temporary folder.
  Outcome Kit(const std::vector<std::string>& args) {
    std::string command = "'" KIT_PATH "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    command += " >'" + dir_.Path("stdout.txt") + "' 2>'" + dir_.Path("stderr.txt") + "'";
    const int status = std::system(command.c_str());
    // Both streams are read back before the files are removed, so each call starts with no output
    // left over from the last.
    Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir_.ReadFile("stdout.txt"),
                    dir_.ReadFile("stderr.txt")};
    fs::remove(dir_.Path("stdout.txt"));
    fs::remove(dir_.Path("stderr.txt"));
    return outcome;
  }

  // Returns the full path of the written file, as the tool is given it.
  std::string Write(const std::string& name, const Bytes& bytes) {
    return dir_.WriteFile(
        name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  // A game folder holding `entries` at their places.
  std::string LayFolder(const std::string& name, const std::array<Bytes, 4>& entries) {
    // Paths within the game folder, written with '/'; the listing shows them with '\'.
    const char* paths[] = {"Duskhollow.exe", "Data/tutorial", "Data/25", "Game.ini"};
    for (int i = 0; i < 4; ++i) Write(name + "/" + paths[i], entries[static_cast<std::size_t>(i)]);
    return dir_.Path(name);
  }

  // The kit's stubs as the kit lays them out, in the folder `kit`; its path.
  std::string LayKit(const std::string& kit = "kit") {
    // Both stubs share the stub form and differ only in the elevated one's manifest, as verify
    // expects of the kit's two stubs.
    const Bytes form = formwriter::BuildStubFormResource();
    Write(kit + "/stub/Oprava.exe", RealInstaller(form, false).file);
    Write(kit + "/stub-elevated/Oprava.exe", RealInstaller(form, true).file);
    return dir_.Path(kit);
  }

  // The listing a small installer gives.
  static std::string SmallListing(const std::string& path, bool pe32_plus,
                                  bool signed_file = false) {
    // The columns follow the tool's layout: index, name padded, size right-aligned, digest, and
    // for entry 0 what it is as a Windows program; here entry 0's 20 bytes cannot hold a 64-byte
    // DOS header.
    const auto e = pe_samples::SmallEntries();
    return path + (pe32_plus ? ": PE32+ x86-64" : ": PE32 i386") + ", RCDATA TFORM1 " +
           std::to_string(SmallForm().size()) + " bytes\n" +
           "form Form1 (TForm1), picture 16 x 6 at 8 bits\n" +
           KindLine(false, signed_file, pe32_plus) + "0  Duskhollow.exe        20  " + Hex(e[0]) +
           "  not a Windows executable: not a PE file: 20 bytes cannot hold the 64-byte DOS "
           "header\n" +
           "1  Data\\tutorial         10  " + Hex(e[1]) + "\n" + "2  Data\\25                0  " +
           Hex(e[2]) + "\n" + "3  Game.ini              30  " + Hex(e[3]) + "\n";
  }

  // The listing an installer of KitEntries gives.
  static std::string KitListing(const std::string& path, bool elevated = false,
                                bool signed_file = false) {
    // The size of the form built around KitEntries, grouped with commas as the tool prints it, and
    // a 2000 x 2000 picture.
    const auto e = KitEntries();
    return path + ": PE32 i386, RCDATA TFORM1 4,001,463 bytes\n" +
           "form Form1 (TForm1), picture 2000 x 2000 at 8 bits\n" +
           KindLine(elevated, signed_file, false) + "0  Duskhollow.exe      1536  " + Hex(e[0]) +
           "  PE32 i386 GUI\n" + "1  Data\\tutorial         10  " + Hex(e[1]) + "\n" +
           "2  Data\\25                5  " + Hex(e[2]) + "\n" + "3  Game.ini              21  " +
           Hex(e[3]) + "\n";
  }

  // A fresh temporary folder per test, holding the written files, the kit and the tool's output.
  TempDir dir_;
};

TEST_F(KitTool, ListsTheBuiltContainer) {
  // The real container, with the sizes as built; the hashes are sha256sum's of the sample files.
  std::array<Bytes, 4> entries;
  // The sample files of the real container; the listing below gives their sizes and digests.
  for (int i = 0; i < 4; ++i) entries[i] = formwriter::SampleEntry(i);
  pe_samples::Image image =
      pe_samples::SmallInstaller(false, true, formwriter::BuildFormResource(entries));
  // A name with a space, so the listing must carry the path as given.
  const std::string exe = Write("Oprava 32.exe", pe_samples::Build(image).file);
  const Outcome listed = Kit({"list", exe});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_EQ(listed.err, "");
  EXPECT_EQ(listed.out, exe +
                            ": PE32 i386, RCDATA TFORM1 4,001,463 bytes\n"
                            "form Form1 (TForm1), picture 2000 x 2000 at 8 bits\n"
                            "plain stub (asks for administrator rights only where the game's "
                            "folder needs them), signed (Authenticode; check it with osslsigncode "
                            "verify or signtool verify /pa), i686 (Windows XP SP3 to 11, 32-bit "
                            "and 64-bit)\n"
                            "0  Duskhollow.exe   2460672  "
                            "8dea06633e247744be37c1e7ae9741c765971414c743fa09e0a51074dcbddf6d"
                            "  not a Windows executable: not a PE file: no MZ signature\n"
                            "1  Data\\tutorial     201960  "
                            "3ab75f2af5ef2bac865e71a2839d81d868e55adc378809ec50456217f331a45e\n"
                            "2  Data\\25           807055  "
                            "91d4932b564105d67a69e772074492ac2c39d112fa6f6fbed2d1884ea88833e3\n"
                            "3  Game.ini            2886  "
                            "f3b20938fe50d25488ba79de8710751efdeebab03f16f0fe8b64b1f9849fd3d3\n");

  // Each small shape is listed through the tool as well; the expected text comes from
  // SmallListing.
  for (const Shape& shape : kShapes) {
    const std::string small = Write(std::string(shape.name) + ".exe", SmallInstaller(shape).file);
    const Outcome outcome = Kit({"list", small});
    EXPECT_EQ(outcome.exit_code, 0) << shape.name << ": " << outcome.err;
    EXPECT_EQ(outcome.out, SmallListing(small, shape.pe32_plus, shape.signed_like)) << shape.name;
  }
}

TEST_F(KitTool, BadFilesGiveOneLine) {
  // Only the plain PE32 shape: the tool's messages come from the reader, which LyingFieldsFail
  // covers on every shape.
  const pe_samples::Built built = SmallInstaller(kShapes[0]);
  std::vector<std::pair<std::string, Bytes>> files;
  for (const Lie& lie : Lies()) {
    Bytes file = built.file;
    lie.make(file, Where(built.at));
    files.emplace_back(lie.name, file);
  }
  // Cuts at the start, inside and at the end of the DOS header, and inside later parts of the
  // file.
  for (const std::size_t cut : {0, 1, 63, 64, 100, 0x200, 0x400, 0x500}) {
    files.emplace_back("cut at " + std::to_string(cut),
                       Bytes(built.file.begin(), built.file.begin() + cut));
  }
  // Begins with "MZ" and is too short for a DOS header, so it fails past the signature check.
  files.emplace_back("a text file", Text("MZ is how this text begins, and it is no program\n"));
  for (const auto& [name, bytes] : files) {
    const std::string exe = Write("bad.exe", bytes);
    // extract is refused before anything is written: no listing on stdout, the refusal Refusal
    // predicts on stderr, and no output folder.
    const Outcome outcome = Kit({"extract", exe, dir_.Path("out")});
    EXPECT_EQ(outcome.exit_code, 1) << name;
    EXPECT_EQ(outcome.out, "") << name;
    EXPECT_EQ(outcome.err, "oprava-kit: " + exe + ": " + Refusal(bytes) + "\n") << name;
    EXPECT_FALSE(fs::exists(dir_.Path("out"))) << name;
  }

  // A missing file and a folder give a one-line read error with exit code 1.
  const Outcome missing = Kit({"list", dir_.Path("none.exe")});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "oprava-kit: " + dir_.Path("none.exe") +
                             ": cannot be read: No such file or directory\n");
  const Outcome directory = Kit({"list", dir_.Root().string()});
  EXPECT_EQ(directory.exit_code, 1);
  EXPECT_EQ(directory.err,
            "oprava-kit: " + dir_.Root().string() + ": cannot be read: is a directory\n");
}

TEST_F(KitTool, ExtractsAndVerifies) {
  // The kit's stubs are laid out so verify at the end can compare the installer with the plain
  // stub.
  const std::string kit = LayKit();
  const std::string exe =
      Write("Oprava.exe", RealInstaller(formwriter::BuildFormResource(KitEntries()), false).file);
  const std::string listing = KitListing(exe);
  // The output folder does not exist yet, and its name holds a space; extract creates it with the
  // Data subfolder.
  const std::string out = dir_.Path("extracted game/here");

  const Outcome extracted = Kit({"extract", exe, out});
  ASSERT_EQ(extracted.exit_code, 0) << extracted.err;
  // The listing, then one line per entry in entry order, saying whether extract wrote a new file
  // or replaced one.
  const auto lines = [&](const std::string& said) {
    return listing + "extract: " + said + " " + out + "/Duskhollow.exe, 1536 bytes\n" +
           "extract: " + said + " " + out + "/Data/tutorial, 10 bytes\n" + "extract: " + said +
           " " + out + "/Data/25, 5 bytes\n" + "extract: " + said + " " + out +
           "/Game.ini, 21 bytes\n";
  };
  EXPECT_EQ(extracted.out, lines("wrote"));
  const auto entries = KitEntries();
  const char* paths[] = {"Duskhollow.exe", "Data/tutorial", "Data/25", "Game.ini"};
  for (int i = 0; i < 4; ++i) {
    const std::string bytes = dir_.ReadFile(std::string("extracted game/here/") + paths[i]);
    EXPECT_EQ(bytes, std::string(entries[i].begin(), entries[i].end())) << paths[i];
  }

  // Extracting again over the files, which it says it replaced, then verifying them.
  const Outcome again = Kit({"extract", exe, out});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out, lines("replaced"));
  // Verify with the folder checks the four entries and then the whole file against the plain stub.
  const Outcome verified = Kit({"verify", "--stubs", kit, exe, out});
  EXPECT_EQ(verified.exit_code, 0) << verified.err;
  EXPECT_EQ(verified.out,
            listing + "verify: all four entries match " + out + "\n" + "verify: " + exe +
                " is byte for byte what pack makes from the kit's plain stub (" + kit +
                "/stub/Oprava.exe) with the four files it carries; it is not "
                "signed\n");
}

TEST_F(KitTool, VerifyNamesEachDifference) {
  const std::string kit = LayKit();
  const auto entries = KitEntries();
  const std::string exe =
      Write("Oprava.exe", RealInstaller(formwriter::BuildFormResource(entries), false).file);
  const std::string listing = KitListing(exe);
  const std::string whole = "verify: " + exe +
                            " is byte for byte what pack makes from the kit's plain stub (" + kit +
                            "/stub/Oprava.exe) with the four files it carries; it is not signed\n";
  const std::string game = dir_.Path("game");
  const std::string kWhatToDo =
      ": name the folder laid out like the game (Duskhollow.exe, Data/tutorial, Data/25, "
      "Game.ini)";

  // Each case starts from a folder that matches the installer and makes one change to it.
  const struct {
    const char* name;
    std::function<void()> change;  // on a folder that matches
    int exit_code;
    std::string lines;  // after the listing
    // When set, the run fails on stderr alone and stdout stays empty, with no listing.
    std::string err = "";
  } cases[] = {
      {"all match, with other files beside them",
       [&] {
         // Extra files beside the four do not count against a match.
         Write("game/Data/26", Text("other"));
         Write("game/Oprava.log", Text("x"));
       },
       0, "verify: all four entries match " + game + "\n" + whole},
      {"missing Data/25", [&] { fs::remove(game + "/Data/25"); }, 1,
       "verify: " + game + ": missing Data/25\n" + whole},
      {"a folder for Data/25",
       [&] {
         fs::remove(game + "/Data/25");
         fs::create_directory(game + "/Data/25");
       },
       1, "verify: " + game + ": Data/25 is not a readable file\n" + whole},
      {"a longer Game.ini", [&] { Write("game/Game.ini", Bytes(entries[3].size() + 1, 'x')); }, 1,
       "verify: " + game + ": Game.ini has 22 bytes, entry 3 has 21\n" + whole},
      {"Data/tutorial's last byte",
       [&] {
         Bytes tutorial = entries[1];
         tutorial.back() = 'T';
         Write("game/Data/tutorial", tutorial);
       },
       1, "verify: " + game + ": Data/tutorial differs from entry 1 at byte 9\n" + whole},
      {"two differences",
       [&] {
         Write("game/Duskhollow.exe", Bytes(1536, 0));
         Write("game/Data/25", Text("x"));
       },
       1,
       "verify: " + game + ": Duskhollow.exe differs from entry 0 at byte 0\n" + "verify: " + game +
           ": Data/25 has 1 bytes, entry 2 has 5\n" + whole},
      {"names in other cases, as Windows finds them",
       [&] {
         // Directory and file names in other cases are found as Windows would find them.
         fs::rename(game + "/Data", game + "/DATA");
         fs::rename(game + "/DATA/tutorial", game + "/DATA/Tutorial");
         fs::rename(game + "/Game.ini", game + "/game.ini");
       },
       0, "verify: all four entries match " + game + "\n" + whole},
      {"Game.ini beside game.ini", [&] { Write("game/game.ini", entries[3]); }, 1, "",
       "oprava-kit: " + game +
           ": Game.ini and game.ini differ only in case, which Windows does not tell apart: keep "
           "one of them\n"},
      // A folder that is not there fails as pack's does: one line, no listing.
      {"no folder", [&] { fs::remove_all(game); }, 1, "",
       "oprava-kit: " + game + ": no such folder" + kWhatToDo + "\n"},
      {"a file for the folder",
       [&] {
         fs::remove_all(game);
         Write("game", Text("x"));
       },
       1, "", "oprava-kit: " + game + ": is not a folder" + kWhatToDo + "\n"},
  };
  // Each case lays the folder anew, so the change of the case before does not remain.
  for (const auto& c : cases) {
    fs::remove_all(game);
    LayFolder("game", entries);
    c.change();
    const Outcome outcome = Kit({"verify", "--stubs", kit, exe, game});
    EXPECT_EQ(outcome.exit_code, c.exit_code) << c.name << ": " << outcome.err;
    // The expected output is the listing followed by the case's lines, unless the case expects an
    // error, which leaves stdout empty.
    EXPECT_EQ(outcome.out, c.err.empty() ? listing + c.lines : "") << c.name;
    EXPECT_EQ(outcome.err, c.err) << c.name;
  }
}

// verify proves the whole file: an installer is byte for byte what pack makes from the kit's
// plain or elevated stub with the four files it carries, an Authenticode signature apart. One
// byte changed anywhere is found and named by the part it lies in; where the entries match the
// folder and the rest does not, it says so.
TEST_F(KitTool, VerifyProvesTheWholeFile) {
  const std::string kit = LayKit();
  const auto entries = KitEntries();
  const std::string game = LayFolder("game", entries);
  const Bytes form = formwriter::BuildFormResource(entries);
  const pe_samples::Built plain = RealInstaller(form, false);
  const Bytes elevated = RealInstaller(form, true).file;
  const pe::Headers headers = pe::ReadHeaders(plain.file);
  const installer::Contents contents = installer::Read(plain.file);
  // contents.block points into plain.file, so its distance from the file's start is the pixel
  // block's file offset.
  const std::size_t block = static_cast<std::size_t>(contents.block.data() - plain.file.data());
  // Entry 1 starts after the 32-byte directory and entry 0's 1536 bytes.
  const std::size_t entry1 = block + 32 + entries[0].size();
  // After entries 1 to 3 (10, 5 and 21 bytes), plus 7, lands among the zeros that follow the last
  // entry within the block.
  const std::size_t after_entries = entry1 + 10 + 5 + 21 + 7;
  // The class name is stored with a length byte of 6 before it; +6 from that byte lands on its
  // last character.
  const std::size_t class_name = Find(plain.file, "\x06TForm1") + 6;
  // Five bytes into resource 0's data: a byte of the resources that is not part of the stored
  // form.
  const std::size_t icon = plain.at.rsrc + plain.at.resource[0].data + 5;
  const std::size_t checksum = headers.checksum_at;
  // Flips the lowest bit of one byte in a copy, so each case changes exactly one byte.
  const auto changed = [](Bytes file, std::size_t at) {
    file[at] ^= 0x01;
    return file;
  };
  // An offset as verify prints it: grouped decimal, then hex; 512 gives "512 (0x200)".
  const auto offset = [](std::size_t at) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%zX", at);
    return files::Grouped(static_cast<std::int64_t>(at)) + " (" + hex + ")";
  };
  const std::string plain_stub = "the kit's plain stub (" + kit + "/stub/Oprava.exe)";
  const std::string elevated_stub =
      "the kit's elevated stub (" + kit + "/stub-elevated/Oprava.exe)";
  const std::string kChanged =
      "it was changed after pack wrote it, or made by another version of the kit: do not ship "
      "it; pack it again with this kit\n";
  // What verify says when a signed file's checksum matches neither the signed file's bytes nor
  // pack's value.
  const std::string kSignedChecksum =
      "verify:   the PE checksum, at offset " + offset(checksum) +
      ": it is neither the signed file's nor the one pack wrote, so a byte changed after it was "
      "signed (in the four files it carries, in its signature, or elsewhere)\n";

  // The file to verify, whether the game folder is named, and parts of what verify must say.
  const struct {
    const char* name;
    Bytes file;
    bool with_folder;
    int exit_code;
    std::vector<std::string> lines;  // each a part of what verify says
  } cases[] = {
      {"the plain stub's, untouched",
       plain.file,
       true,
       0,
       {"verify: all four entries match " + game,
        "EXE is byte for byte what pack makes from " + plain_stub +
            " with the four files it carries; it is not signed"}},
      {"the elevated stub's, untouched",
       elevated,
       false,
       0,
       {"verify: EXE is byte for byte what pack makes from " + elevated_stub +
        " with the four files it carries; it is not signed"}},
      {"signed, the checksum set anew over the signed file",
       Signed(plain.file),
       true,
       0,
       {"verify: EXE is byte for byte what pack makes from " + plain_stub +
        " with the four files it carries, apart from its Authenticode signature, which verify "
        "leaves to its own check: osslsigncode verify (Linux) or signtool verify /pa "
        "(Windows)"}},
      {"signed, the checksum left as pack wrote it",
       Signed(plain.file, false),
       false,
       0,
       {"verify: EXE is byte for byte what pack makes from " + plain_stub +
        " with the four files it carries, apart from its Authenticode signature"}},
      {"the elevated one, signed",
       Signed(elevated),
       false,
       0,
       {"verify: EXE is byte for byte what pack makes from " + elevated_stub +
        " with the four files it carries, apart from its Authenticode signature"}},
      {"a byte of the headers",
       changed(plain.file, plain.at.pe_header + 8),
       true,
       1,
       {"verify: EXE is not what pack makes from " + plain_stub +
            " with the four files it carries:",
        "verify:   1 byte in the headers, at offset " + offset(plain.at.pe_header + 8),
        "verify: the four entries match " + game + ", but the rest of EXE does not: " + kChanged}},
      {"a byte of the code",
       changed(plain.file, 0x200),
       false,
       1,
       {"verify:   1 byte in the program's code (section .text), at offset 512 (0x200)",
        "verify: " + kChanged}},
      {"the form's class name",
       changed(plain.file, class_name),
       true,
       1,
       {"verify:   1 byte in the stored form (RCDATA TFORM1) outside the pixel block, at offset " +
            offset(class_name),
        "verify: the four entries match " + game + ", but the rest of EXE does not"}},
      {"a zero after the entries",
       changed(plain.file, after_entries),
       false,
       1,
       {"verify:   1 byte in the payload's directory and the zeros after the four files (the pixel "
        "block), at offset " +
        offset(after_entries)}},
      {"the icon",
       changed(plain.file, icon),
       false,
       1,
       {"verify:   1 byte in the resources (section .rsrc) outside the stored form, at offset " +
        offset(icon)}},
      {"a byte of an entry",
       changed(plain.file, entry1 + 3),
       true,
       1,
       {"verify: " + game + ": Data/tutorial differs from entry 1 at byte 3",
        " in the PE checksum, at offset ",
        ": it is not the checksum of the file's bytes, so a byte changed after pack wrote it "
        "(in the four files it carries, or elsewhere)",
        kChanged}},
      {"signed, then a byte of the code",
       changed(Signed(plain.file), 0x200),
       false,
       1,
       {"verify: EXE is not what pack makes from " + plain_stub +
            " with the four files it carries (its signature apart):",
        "verify:   1 byte in the program's code (section .text), at offset 512 (0x200)",
        kSignedChecksum}},
      {"signed, then a byte of an entry",
       changed(Signed(plain.file), entry1),
       true,
       1,
       {"verify: " + game + ": Data/tutorial differs from entry 1 at byte 0", kSignedChecksum}},
      {"signed, then a byte of the signature",
       changed(Signed(plain.file), plain.file.size() + 500),
       false,
       1,
       {kSignedChecksum, "verify: " + kChanged}},
      {"made by another version of the kit",
       RealInstaller(form, false, false, 0x90).file,
       true,
       1,
       {"verify:   1 byte in the program's code (section .text), at offset 512 (0x200)",
        "verify: the four entries match " + game + ", but the rest of EXE does not: " + kChanged}},
      {"an x86-64 installer",
       RealInstaller(form, false, true).file,
       false,
       1,
       {"verify:   it is an installer for x86-64, the stub is for i686"}},
  };
  // Each case is written over Oprava.exe, so every message names the same path.
  for (const auto& c : cases) {
    const std::string exe = Write("Oprava.exe", c.file);
    std::vector<std::string> args = {"verify", "--stubs", kit, exe};
    if (c.with_folder) args.push_back(game);
    const Outcome outcome = Kit(args);
    EXPECT_EQ(outcome.exit_code, c.exit_code) << c.name << ": " << outcome.err;
    EXPECT_EQ(outcome.err, "") << c.name;
    std::string out = outcome.out;
    // The installer's path is replaced by EXE, so the expected lines need not hold the temporary
    // folder's path.
    for (std::size_t at; (at = out.find(exe)) != std::string::npos;)
      out.replace(at, exe.size(), "EXE");
    for (const std::string& line : c.lines) {
      EXPECT_NE(out.find(line), std::string::npos) << c.name << ": lacks \"" << line << "\" in\n"
                                                   << out;
    }
    // What the whole-file check says is one verdict: the file is proved, or it is not.
    EXPECT_EQ(out.find("is byte for byte") != std::string::npos, c.exit_code == 0) << c.name;
  }
}

// verify's refusals: the stubs it compares with, where it looked for them.
TEST_F(KitTool, VerifyNamesWhereItLookedForTheStubs) {
  // An elevated installer, so verify looks for the elevated stub, which neither of the first two
  // places holds.
  const std::string exe =
      Write("Oprava.exe", RealInstaller(formwriter::BuildFormResource(KitEntries()), true).file);
  // Without --stubs, verify looks for the kit's stubs in the folder that holds the tool.
  const std::string beside = fs::path(KIT_PATH).parent_path().string();
  const Outcome alone = Kit({"verify", exe});
  EXPECT_EQ(alone.exit_code, 1);
  EXPECT_EQ(alone.out, "");
  EXPECT_EQ(alone.err, "oprava-kit: " + beside +
                           "/stub-elevated/Oprava.exe: missing: verify compares " + exe +
                           " with the kit's elevated stub, and looked for it beside the tool: run "
                           "the oprava-kit of the kit's folder, beside stub/ and stub-elevated/, "
                           "or name that folder: oprava-kit verify --stubs KIT EXE [FOLDER]\n");
  // An empty kit folder named by --stubs gives the same refusal with the other advice.
  const std::string empty = dir_.MakeDir("empty kit");
  const Outcome named = Kit({"verify", "--stubs", empty, exe});
  EXPECT_EQ(named.exit_code, 1);
  EXPECT_EQ(named.err, "oprava-kit: " + empty +
                           "/stub-elevated/Oprava.exe: missing: verify compares " + exe +
                           " with the kit's elevated stub, and looked for it in the folder "
                           "--stubs names: name the kit's folder, which holds stub/ and "
                           "stub-elevated/\n");
  // A stub that is no installer of this project is named as such.
  const std::string kit = LayKit();
  // The elevated stub is replaced by a text that begins with "MZ" and is no installer.
  Write("kit/stub-elevated/Oprava.exe", Text("MZ notes"));
  const Outcome wrong = Kit({"verify", "--stubs", kit, exe});
  EXPECT_EQ(wrong.exit_code, 1);
  EXPECT_EQ(wrong.err.find("oprava-kit: " + kit +
                           "/stub-elevated/Oprava.exe: not an installer of this project: "),
            0u)
      << wrong.err;
}

// extract writes into the names the folder already has, whatever their case, as Windows does;
// a folder copied from a Windows disk then stays one that pack and verify take.
TEST_F(KitTool, ExtractWritesIntoTheNamesTheFolderHas) {
  const std::string kit = LayKit();
  const auto entries = KitEntries();
  const std::string exe =
      Write("Oprava.exe", RealInstaller(formwriter::BuildFormResource(entries), false).file);
  const std::string game = dir_.Path("game");
  // Existing names in other cases than the entries' names; Data/25 has no file yet.
  Write("game/DUSKHOLLOW.EXE", Text("old"));
  Write("game/DATA/Tutorial", Text("old"));
  Write("game/game.ini", Text("old"));

  const Outcome extracted = Kit({"extract", exe, game});
  ASSERT_EQ(extracted.exit_code, 0) << extracted.err;
  // Each entry is written under the name the folder already has, and Data/25 is written as new
  // inside DATA.
  EXPECT_EQ(extracted.out, KitListing(exe) + "extract: replaced " + game +
                               "/DUSKHOLLOW.EXE, 1536 bytes\n" + "extract: replaced " + game +
                               "/DATA/Tutorial, 10 bytes\n" + "extract: wrote " + game +
                               "/DATA/25, 5 bytes\n" + "extract: replaced " + game +
                               "/game.ini, 21 bytes\n");
  EXPECT_EQ(dir_.Names("game"), (std::vector<std::string>{"DATA", "DUSKHOLLOW.EXE", "game.ini"}));
  EXPECT_EQ(dir_.Names("game/DATA"), (std::vector<std::string>{"25", "Tutorial"}));
  EXPECT_EQ(dir_.ReadFile("game/game.ini"), std::string(entries[3].begin(), entries[3].end()));

  // Packing the extracted folder with the plain stub gives back the installer byte for byte.
  const Outcome packed = Kit({"pack", kit + "/stub/Oprava.exe", game, dir_.Path("again.exe")});
  EXPECT_EQ(packed.exit_code, 0) << packed.err;
  EXPECT_EQ(packed.err, "");
  EXPECT_TRUE(files::Read(dir_.Path("again.exe")) == files::Read(exe));
  const Outcome verified = Kit({"verify", "--stubs", kit, exe, game});
  EXPECT_EQ(verified.exit_code, 0) << verified.out << verified.err;

  // Two names that differ only in case: which one Windows would write is not known.
  Write("game/Game.ini", Text("mine"));
  const Outcome two = Kit({"extract", exe, game});
  EXPECT_EQ(two.exit_code, 1);
  EXPECT_EQ(two.out, "");
  EXPECT_EQ(two.err, "oprava-kit: " + game +
                         ": Game.ini and game.ini differ only in case, which Windows does not "
                         "tell apart: keep one of them\n");
  EXPECT_EQ(dir_.ReadFile("game/Game.ini"), "mine");
}

TEST_F(KitTool, WrongCommandLinesShowTheUsage) {
  const std::string exe = Write("Oprava.exe", SmallInstaller(kShapes[0]).file);
  // Each line has a missing, extra or unknown argument, or a help flag followed by more arguments.
  const std::vector<std::vector<std::string>> lines = {
      {},
      {"list"},
      {"verify"},
      {"verify", "--stubs", "kit"},
      {"verify", "--stubs", "kit", exe, "a", "b"},
      {"extract", exe},
      {"other", exe, "dir"},
      {exe, "dir"},
      {"list", exe, "dir"},
      {"verify", exe, "a", "b"},
      {"extract", exe, "a", "b"},
      {"pack", exe, "a"},
      {"--help", "list"},
  };
  for (const auto& line : lines) {
    const Outcome outcome = Kit(line);
    EXPECT_EQ(outcome.exit_code, 2) << ::testing::PrintToString(line);
    EXPECT_EQ(outcome.out, "");
    // rfind from position 0 checks that the error stream starts with the usage line.
    EXPECT_EQ(outcome.err.rfind("usage: oprava-kit pack STUB FOLDER OUT", 0), 0u) << outcome.err;
  }
}

// A stub carries no patch: list says so, verify and extract refuse it with one line.
TEST_F(KitTool, AStubCarriesNoPatch) {
  pe_samples::Built built = SmallInstaller(kShapes[0]);
  const Where where(built.at);
  for (int i = 0; i < 4; ++i) {
    // Every record gets Offset 0 and Size kStubSize, which the reader takes as a stub's directory.
    Poke(built.file, where.Record(i), 0, 4);
    Poke(built.file, where.Record(i) + 4, static_cast<std::uint32_t>(formwriter::kStubSize), 4);
  }
  const std::string exe = Write("stub.exe", built.file);
  // The listing's three header lines, up to the first entry line, which a stub's listing shares.
  const std::string header =
      SmallListing(exe, false).substr(0, SmallListing(exe, false).find("0  "));

  const Outcome listed = Kit({"list", exe});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_EQ(listed.out, header +
                            "a stub: it carries no patch; pack it with a folder (oprava-kit pack "
                            "STUB FOLDER OUT)\n");
  const std::string game = LayFolder("game", pe_samples::SmallEntries());
  // Both verbs refuse the stub with the same one-line message, and extract creates no output
  // folder.
  for (const std::string verb : {"verify", "extract"}) {
    const Outcome refused = Kit({verb, exe, verb == "verify" ? game : dir_.Path("out")});
    EXPECT_EQ(refused.exit_code, 1) << verb;
    EXPECT_EQ(refused.out, "") << verb;
    EXPECT_EQ(refused.err, "oprava-kit: " + exe +
                               ": carries no patch: it is a stub: pack it with a folder "
                               "(oprava-kit pack STUB FOLDER OUT)\n")
        << verb;
  }
  EXPECT_FALSE(fs::exists(dir_.Path("out")));

  // A directory that is not a stub's and does not hold together: the installer refuses it.
  Poke(built.file, where.Record(1), 20, 4);
  const std::string broken = Write("broken.exe", built.file);
  const Outcome refused = Kit({"verify", broken, game});
  EXPECT_EQ(refused.err, "oprava-kit: " + broken +
                             ": carries no patch: directory record 0 (Offset 0, Size -1) lies "
                             "outside the entry area of 64 bytes; the installer refuses such a "
                             "file: pack a new one from the kit's stub/Oprava.exe\n");
}

// Every message a maintainer reads, on the stream it goes to, with the exit code: each refusal
// says why and what to do.
TEST_F(KitTool, MessagesSayWhyAndWhatToDo) {
  const std::string kit = LayKit();
  const std::string stub = kit + "/stub/Oprava.exe";
  const auto entries = KitEntries();
  const std::string game = LayFolder("game", entries);
  const Bytes form = formwriter::BuildFormResource(entries);
  const std::string exe = Write("Oprava.exe", RealInstaller(form, false).file);
  const std::string other = Write("other.exe", Signed(RealInstaller(form, true, true).file));
  const std::string notes = Write("notes.txt", Text("my notes\r\n"));
  const std::string read_only = Write("read-only/Oprava.exe", RealInstaller(form, false).file);
  const std::string read_only_ini = Write("read-only/Game.ini", Text("[Game]\r\n"));
  // Write permission is removed for everyone; pack and extract must then refuse these files and
  // leave them as they are.
  for (const std::string& file : {read_only, read_only_ini}) {
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  std::array<Bytes, 4> empty_ini = entries;
  // Game.ini is empty in this folder, which pack only warns about.
  empty_ini[3] = {};
  const std::string empty = LayFolder("empty ini", empty_ini);
  // A stub built for x86-64, which pack accepts with a warning.
  const std::string x64_stub =
      Write("x64/Oprava.exe", RealInstaller(formwriter::BuildStubFormResource(), false, true).file);
  const std::string beside = fs::path(KIT_PATH).parent_path().string();
  const std::string usage = "usage: oprava-kit pack STUB FOLDER OUT";

  enum Stream { kOut, kErr };
  const struct {
    std::vector<std::string> args;
    Stream stream;
    int exit_code;
    std::string words;  // what the stream holds; the other stream is empty unless kBoth
    // Set where the command's success output also goes to the other stream, as with pack's listing
    // beside its warning.
    bool both = false;  // the other stream has the command's other output
  } cases[] = {
      {{"--help"}, kOut, 0, usage},
      {{"-h"}, kOut, 0, "verify takes the kit's stub/ and stub-elevated/ beside the tool"},
      {{}, kErr, 2, usage},
      {{dir_.Path("nowhere")},
       kErr,
       1,
       "oprava-kit: " + dir_.Path("nowhere") +
           ": no such folder: drop a folder laid out like the game (Duskhollow.exe, "
           "Data/tutorial, Data/25, Game.ini) onto the tool, or give a command (oprava-kit "
           "--help)\n"},
      {{notes}, kErr, 1, "oprava-kit: " + notes + ": is not a folder: drop a folder laid out"},
      {{game},
       kErr,
       1,
       "oprava-kit: " + beside +
           "/stub/Oprava.exe: missing: a folder given alone is packed with the kit's stub beside "
           "the tool; run the oprava-kit of the kit's folder, beside stub/, or name a stub: "
           "oprava-kit pack STUB FOLDER OUT\n"},
      {{"list", notes},
       kErr,
       1,
       "oprava-kit: " + notes +
           ": not an installer of this project: not a PE file: 10 bytes cannot hold the 64-byte "
           "DOS header (oprava-kit pack makes one from the kit's stub/Oprava.exe)\n"},
      {{"pack", notes, game, dir_.Path("new.exe")},
       kErr,
       1,
       "oprava-kit: " + notes +
           ": not an installer of this project: not a PE file: 10 bytes cannot hold the 64-byte "
           "DOS header (take the kit's stub/Oprava.exe as STUB)\n"},
      {{"pack", stub, dir_.Path("nowhere"), dir_.Path("new.exe")},
       kErr,
       1,
       "oprava-kit: " + dir_.Path("nowhere") +
           ": no such folder: name the folder laid out like the game (Duskhollow.exe, "
           "Data/tutorial, Data/25, Game.ini)\n"},
      {{"pack", stub, game, stub},
       kErr,
       1,
       "oprava-kit: " + stub + ": is the stub " + stub +
           " (the same file), and pack never writes over what it reads: name another OUT\n"},
      {{"pack", stub, game, game + "/Game.ini"},
       kErr,
       1,
       "oprava-kit: " + game +
           "/Game.ini: is the folder's Game.ini (the same file), and pack never writes over what "
           "it reads: name another OUT\n"},
      {{"pack", stub, game, notes},
       kErr,
       1,
       "oprava-kit: " + notes +
           ": is there and is not an installer of this project, so it is left as it is: move it "
           "away, or write the installer elsewhere\n"},
      {{"pack", stub, game, read_only},
       kErr,
       1,
       "oprava-kit: " + read_only +
           ": is read-only, and it is left as it is: make it writable (Windows: clear Read-only "
           "in its Properties; Linux: chmod u+w) or write elsewhere\n"},
      {{"pack", stub, empty, dir_.Path("new.exe")},
       kErr,
       0,
       "oprava-kit: warning: " + empty +
           "/Game.ini: is empty (0 bytes): every player's Game.ini becomes an empty file; packed "
           "all the same\n",
       true},
      {{"pack", x64_stub, game, dir_.Path("new.exe")},
       kErr,
       0,
       "oprava-kit: warning: " + x64_stub +
           ": is a stub for x86-64 (PE32+ x86-64), not for i686: what it packs does not run on "
           "32-bit Windows, and the installer for players is the i686 one (the kit's "
           "stub/Oprava.exe); packed all the same\n",
       true},
      {{"list", stub},
       kOut,
       0,
       "a stub: it carries no patch; pack it with a folder (oprava-kit pack STUB FOLDER OUT)\n"},
      {{"verify", stub},
       kErr,
       1,
       "oprava-kit: " + stub +
           ": carries no patch: it is a stub: pack it with a folder (oprava-kit pack STUB FOLDER "
           "OUT)\n"},
      {{"extract", stub, dir_.Path("out")},
       kErr,
       1,
       "oprava-kit: " + stub + ": carries no patch: it is a stub: pack it with a folder"},
      {{"extract", exe, dir_.Path("read-only")},
       kErr,
       1,
       "oprava-kit: " + dir_.Path("read-only/Game.ini") +
           ": is read-only, and it is left as it is: make it writable"},
      {{"list", exe}, kOut, 0, KindLine(false, false, false)},
      {{"list", other}, kOut, 0, KindLine(true, true, true)},
      {{"verify", exe},
       kErr,
       1,
       "oprava-kit: " + beside + "/stub/Oprava.exe: missing: verify compares " + exe +
           " with the kit's plain stub, and looked for it beside the tool"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Kit(c.args);
    const std::string name = ::testing::PrintToString(c.args);
    EXPECT_EQ(outcome.exit_code, c.exit_code) << name << ": " << outcome.err;
    const std::string& said = c.stream == kOut ? outcome.out : outcome.err;
    const std::string& rest = c.stream == kOut ? outcome.err : outcome.out;
    EXPECT_NE(said.find(c.words), std::string::npos) << name << ": " << said;
    // The other stream is checked empty only where the case has no output besides its message.
    if (!c.both) {
      EXPECT_EQ(rest, "") << name;
    }
  }
  // Afterwards, no refused command has changed what it was given: the stub, the notes, the
  // read-only file and the installer keep their bytes.
  EXPECT_EQ(files::Read(stub), RealInstaller(formwriter::BuildStubFormResource(), false).file);
  EXPECT_EQ(dir_.ReadFile("notes.txt"), "my notes\r\n");
  EXPECT_EQ(dir_.ReadFile("read-only/Game.ini"), "[Game]\r\n");
  EXPECT_EQ(files::Read(exe), RealInstaller(form, false).file);
}

}  // namespace

// pack through the tool: a Duskhollow.exe it refuses gives its one line and no output; one built
// for another machine packs, its warning on the error stream apart from the listing, which says
// what entry 0 is, as list does.
TEST_F(KitTool, PackSaysWhatTheGamesExecutableIs) {
  // A stub built from the stub form without RealInstaller's checksum step; pack takes it as STUB.
  const std::string stub =
      Write("stub.exe", pe_samples::Build(pe_samples::SmallInstaller(
                                              false, false, formwriter::BuildStubFormResource()))
                            .file);
  std::array<Bytes, 4> entries = KitEntries();
  const std::string out = dir_.Path("Oprava.exe");

  // An empty entry 0 is refused: no output is written, and no listing is printed.
  entries[0] = {};
  const std::string empty = LayFolder("empty", entries);
  const Outcome refused = Kit({"pack", stub, empty, out});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "oprava-kit: " + empty +
                             "/Duskhollow.exe: not a Windows executable: it is empty (0 bytes)\n");
  EXPECT_FALSE(fs::exists(out));

  // Entry 0 is a small x86-64 program; pack warns on stderr and still writes the installer.
  entries[0] = pe_samples::SmallProgram(true).file;
  const std::string x64 = LayFolder("x64", entries);
  const Outcome packed = Kit({"pack", stub, x64, out});
  EXPECT_EQ(packed.exit_code, 0) << packed.err;
  // The listing's line for entry 0 says what the program is, and list says the same of the packed
  // file.
  const std::string line0 =
      "\n0  Duskhollow.exe      1536  " + Hex(entries[0]) + "  PE32+ x86-64 GUI\n";
  EXPECT_NE(packed.out.find(line0), std::string::npos) << packed.out;
  EXPECT_EQ(packed.err, "oprava-kit: warning: " + x64 +
                            "/Duskhollow.exe: is PE32+ x86-64 GUI, not PE32 i386: packed all the "
                            "same, but on a Windows that cannot run it the game will not start\n");
  const Outcome listed = Kit({"list", out});
  EXPECT_NE(listed.out.find(line0), std::string::npos) << listed.out;
  EXPECT_EQ(listed.err, "");
}
