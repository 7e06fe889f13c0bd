// The mkform tool as the build runs it: the sample payload, the resource from four files or from a
// payload folder, writes only on change, and failures that leave no output behind.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "formwriter/form_writer.h"
#include "patch/patch.h"
#include "payload/container.h"
#include "payloadfolder/payload_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Gives each test a fresh temporary directory, runs the mkform binary through the shell and offers
// byte-level file helpers. TearDown removes the directory and everything in it.
class MkformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mkform_test.XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the directory, which is why the string must
    // be writable. If it fails, the test stops before dir_ is set.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Runs mkform with `args`; its stderr is kept in Stderr().
  int Mkform(const std::vector<std::string>& args) {
    // Each argument is wrapped in single quotes, so paths with spaces, such as "game folder",
    // reach mkform as one argument.
    std::string command = "'" MKFORM_PATH "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    command += " 2>'" + Path("stderr.txt") + "'";
    const int status = std::system(command.c_str());
    stderr_ = ReadText(Path("stderr.txt"));
    // The capture file is removed right after reading, so ExpectOnly never sees it.
    fs::remove(Path("stderr.txt"));
    // This is mkform's exit code when it exited normally, and -1 otherwise, for example after a
    // signal. The tests expect 0 on success, 1 on a failed build and 2 for usage errors.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& Stderr() const { return stderr_; }

  static Bytes Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields no bytes, so a missing capture reads as empty text.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static std::string ReadText(const std::string& path) {
    const Bytes bytes = Read(path);
    return std::string(bytes.begin(), bytes.end());
  }
  static void Write(const std::string& path, const Bytes& bytes) {
    // Parent folders are created first, so tests can write into folders that do not exist yet.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  // Only these names in the directory, nothing left over.
  void ExpectOnly(const std::vector<std::string>& names) const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) found.push_back(entry.path().filename());
    // directory_iterator gives no order, so the names are sorted and callers must list them sorted
    // too.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, names);
  }

  fs::path dir_;
  std::string stderr_;
};

// The sample payload is a folder laid out like the game, as a maintainer's is.
TEST_F(MkformTest, SampleAndResource) {
  // This writes the four sample entries under sample/nested and creates the nested folder on the
  // way.
  ASSERT_EQ(Mkform({"--sample", Path("sample/nested")}), 0) << Stderr();
  std::vector<std::string> entries;
  for (int i = 0; i < 4; ++i) {
    entries.push_back(Path("sample/nested/" + payloadfolder::FolderPath(i)));
    EXPECT_EQ(Read(entries.back()), formwriter::SampleEntry(i)) << "entry " << i;
  }

  // In the five-argument form the output comes first, then the four entry files in entry order.
  ASSERT_EQ(Mkform({Path("tform1.bin"), entries[0], entries[1], entries[2], entries[3]}), 0)
      << Stderr();
  const Bytes resource = Read(Path("tform1.bin"));
  // The resource size is fixed: the failure test below expects the same 4001463 bytes for entirely
  // different entries.
  EXPECT_EQ(resource.size(), 4001463u);
  EXPECT_TRUE(resource == formwriter::BuildFormResource(
                              {formwriter::SampleEntry(0), formwriter::SampleEntry(1),
                               formwriter::SampleEntry(2), formwriter::SampleEntry(3)}));
  // No temporary output is left beside tform1.bin.
  ExpectOnly({"sample", "tform1.bin"});
}

TEST_F(MkformTest, GameIsPaddedToEntryZero) {
  const Bytes game = {'M', 'Z', 1, 2, 3};
  Write(Path("game.exe"), game);
  ASSERT_EQ(Mkform({"--sample", Path("sample"), "--game", Path("game.exe")}), 0) << Stderr();
  Bytes expected = game;
  // The game is zero-padded to the built size of entry 0, so 'MZ' and three bytes become
  // kBuiltEntrySizes[0] bytes.
  expected.resize(container::kBuiltEntrySizes[0], 0);
  EXPECT_TRUE(Read(Path("sample/Duskhollow.exe")) == expected);
  // Only entry 0 is replaced; the other entries stay the sample's.
  EXPECT_TRUE(Read(Path("sample/Data/tutorial")) == formwriter::SampleEntry(1));

  // A game of exactly the entry's size fits; one byte more does not.
  Write(Path("game.exe"), Bytes(container::kBuiltEntrySizes[0], 7));
  EXPECT_EQ(Mkform({"--sample", Path("exact"), "--game", Path("game.exe")}), 0) << Stderr();
  Write(Path("game.exe"), Bytes(container::kBuiltEntrySizes[0] + 1, 7));
  EXPECT_NE(Mkform({"--sample", Path("large"), "--game", Path("game.exe")}), 0);
  EXPECT_NE(Stderr().find("game.exe"), std::string::npos) << Stderr();
  // The refused game must not leave a partial Duskhollow.exe under large.
  EXPECT_FALSE(fs::exists(Path("large/Duskhollow.exe")));
}

TEST_F(MkformTest, FailuresLeaveNoOutput) {
  const std::int64_t area = container::kEntryAreaBytes;
  // big holds one byte less than the entry area, so big, one and two empty files fill it exactly,
  // and putting two in place of one goes one byte over.
  Write(Path("big"), Bytes(area - 1, 1));
  Write(Path("one"), Bytes(1, 2));
  Write(Path("two"), Bytes(2, 3));
  Write(Path("none"), Bytes());

  // Exactly the entry area fits.
  ASSERT_EQ(Mkform({Path("full.bin"), Path("big"), Path("one"), Path("none"), Path("none")}), 0)
      << Stderr();
  EXPECT_EQ(fs::file_size(Path("full.bin")), 4001463u);

  struct Case {
    const char* name;
    std::vector<std::string> entries;
    const char* message;
  };
  // A failure of content, a missing path and a directory given as an entry all exit with 1.
  const Case cases[] = {
      {"one byte too many", {Path("big"), Path("two"), Path("none"), Path("none")}, "entry area"},
      {"missing entry", {Path("one"), Path("one"), Path("missing"), Path("one")}, "missing"},
      {"directory as entry", {Path("one"), Path("one"), Path("one"), dir_.string()}, "directory"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {Path("out.bin")};
    args.insert(args.end(), c.entries.begin(), c.entries.end());
    EXPECT_EQ(Mkform(args), 1) << c.name;
    EXPECT_NE(Stderr().find(c.message), std::string::npos) << c.name << ": " << Stderr();
    // Neither the output nor its .tmp sibling may exist after a failure.
    EXPECT_FALSE(fs::exists(Path("out.bin"))) << c.name;
    EXPECT_FALSE(fs::exists(Path("out.bin.tmp"))) << c.name;
  }

  // An output that cannot be written.
  EXPECT_EQ(
      Mkform({Path("no/such/dir/out.bin"), Path("one"), Path("one"), Path("one"), Path("one")}), 1);
  // The message begins with the output path and blames its folder.
  EXPECT_NE(Stderr().find(Path("no/such/dir/out.bin") + ": cannot be written: the folder"),
            std::string::npos)
      << Stderr();
  // Only the inputs and the one good output remain; out.bin and out.bin.tmp are gone.
  ExpectOnly({"big", "full.bin", "none", "one", "two"});
}

// Four distinct files at their game paths in `folder`, and others that are not part of the payload.
std::array<Bytes, 4> LayGameFolder(const std::string& folder) {
  std::array<Bytes, 4> entries;
  for (int i = 0; i < 4; ++i) {
    // Entry i holds 100 * i + 3 copies of 'a' + i, that is 3, 103, 203 and 303 bytes, so entries 1
    // to 3 add up to 609.
    entries[i] = Bytes(static_cast<std::size_t>(100 * i + 3), static_cast<std::uint8_t>('a' + i));
    std::filesystem::create_directories(folder + "/Data");
    std::ofstream(folder + "/" + payloadfolder::FolderPath(i), std::ios::binary)
        .write(reinterpret_cast<const char*>(entries[i].data()),
               static_cast<std::streamsize>(entries[i].size()));
  }
  // Data/26 and the Saves folder are extras that the payload must leave out.
  std::ofstream(folder + "/Data/26") << "not in the payload";
  std::filesystem::create_directories(folder + "/Saves");
  return entries;
}

TEST(PayloadFolder, PlacesEachTargetWithForwardSlashes) {
  EXPECT_EQ(payloadfolder::FolderPath(0), "Duskhollow.exe");
  EXPECT_EQ(payloadfolder::FolderPath(1), "Data/tutorial");
  EXPECT_EQ(payloadfolder::FolderPath(2), "Data/25");
}

TEST_F(MkformTest, BuildsFromAPayloadFolder) {
  const std::array<Bytes, 4> entries = LayGameFolder(Path("game folder"));
  // Both the output and the folder contain spaces, which the quoting in Mkform keeps whole.
  ASSERT_EQ(Mkform({Path("out put.bin"), "--payload", Path("game folder")}), 0) << Stderr();
  // Only the four entries reach the resource; Data/26 and Saves leave no trace.
  EXPECT_TRUE(Read(Path("out put.bin")) == formwriter::BuildFormResource(entries));
  EXPECT_EQ(Stderr(), "");

  // Exactly the entry area fits.
  Write(Path("game folder/Duskhollow.exe"), Bytes(container::kEntryAreaBytes - 609, 9));
  // Duskhollow.exe at kEntryAreaBytes - 609, plus 103 + 203 + 303 for the others, makes exactly
  // the entry area.
  ASSERT_EQ(Mkform({Path("out put.bin"), "--payload", Path("game folder")}), 0) << Stderr();
  EXPECT_EQ(fs::file_size(Path("out put.bin")), 4001463u);
  ExpectOnly({"game folder", "out put.bin"});
}

TEST_F(MkformTest, WritesTheOutputOnlyWhenItsBytesChange) {
  LayGameFolder(Path("game"));
  const std::string out = Path("tform1.bin");
  ASSERT_EQ(Mkform({out, "--payload", Path("game")}), 0) << Stderr();
  const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  // Setting the date an hour back makes any rewrite show up as a changed date.
  fs::last_write_time(out, an_hour_ago);

  // The same payload: the output keeps its date.
  ASSERT_EQ(Mkform({out, "--payload", Path("game")}), 0) << Stderr();
  // With identical bytes, mkform leaves the file and its date untouched.
  EXPECT_EQ(fs::last_write_time(out), an_hour_ago);
  const Bytes entry_files[] = {Read(Path("game/Duskhollow.exe")), Read(Path("game/Data/tutorial")),
                               Read(Path("game/Data/25")), Read(Path("game/Game.ini"))};
  // The four-file form of the same payload builds the same bytes, so it must not touch the output
  // either.
  ASSERT_EQ(Mkform({out, Path("game/Duskhollow.exe"), Path("game/Data/tutorial"),
                    Path("game/Data/25"), Path("game/Game.ini")}),
            0);
  EXPECT_EQ(fs::last_write_time(out), an_hour_ago);

  // A changed file reaches the output even when its date is older than the output's.
  Write(Path("game/Game.ini"), Bytes(5, 'z'));
  // Game.ini is made older than the output, so only a comparison of bytes, not of dates, can see
  // the change.
  fs::last_write_time(Path("game/Game.ini"), an_hour_ago - std::chrono::hours(1));
  ASSERT_EQ(Mkform({out, "--payload", Path("game")}), 0) << Stderr();
  EXPECT_NE(fs::last_write_time(out), an_hour_ago);
  // entry_files were read before Game.ini changed, so only entry 3 differs in the expected
  // resource.
  EXPECT_TRUE(Read(out) == formwriter::BuildFormResource(
                               {entry_files[0], entry_files[1], entry_files[2], Bytes(5, 'z')}));
  ExpectOnly({"game", "tform1.bin"});
}

TEST_F(MkformTest, PayloadFolderFailuresLeaveNoOutput) {
  const std::string game = Path("game");
  const std::string kWhatToDo =
      ": name the folder laid out like the game (Duskhollow.exe, Data/tutorial, Data/25, "
      "Game.ini)";
  struct Case {
    const char* name;
    std::function<void()> lay;  // makes `game` as the case needs it
    std::string message;        // the whole line mkform prints
  };
  // Removes a path given relative to the game folder.
  const auto drop = [&](const char* relative) { fs::remove(game + "/" + relative); };
  // kWhatToDo is appended only when there is no folder to look in. The other messages name what is
  // missing or wrong, with several names joined by commas.
  const Case cases[] = {
      {"no folder", [] {}, game + ": no such folder" + kWhatToDo},
      {"a file for the folder", [&] { Write(game, Bytes(3, 1)); },
       game + ": is not a folder" + kWhatToDo},
      {"no Data/25",
       [&] {
         LayGameFolder(game);
         drop("Data/25");
       },
       game + ": missing Data/25"},
      {"an empty folder", [&] { fs::create_directory(game); },
       game + ": missing Duskhollow.exe, Data/tutorial, Data/25, Game.ini"},
      {"a dangling link",
       [&] {
         LayGameFolder(game);
         drop("Game.ini");
         // A link to a path that does not exist counts as missing, not as an unreadable file.
         fs::create_symlink(game + "/nowhere", game + "/Game.ini");
       },
       game + ": missing Game.ini"},
      {"a folder for Data/25",
       [&] {
         LayGameFolder(game);
         drop("Data/25");
         fs::create_directory(game + "/Data/25");
       },
       game + ": Data/25 is not a readable file"},
      {"two folders",
       [&] {
         LayGameFolder(game);
         drop("Duskhollow.exe");
         drop("Game.ini");
         fs::create_directory(game + "/Duskhollow.exe");
         fs::create_directory(game + "/Game.ini");
       },
       game + ": Duskhollow.exe, Game.ini are not readable files"},
      {"one byte too many",
       [&] {
         LayGameFolder(game);
         // At kEntryAreaBytes - 608, the four files come to one byte over: 3,999,360 + 103 + 203 +
         // 303 = 3,999,969 against 3,999,968.
         Write(game + "/Duskhollow.exe", Bytes(container::kEntryAreaBytes - 608, 9));
       },
       game + ": the four files take 3,999,969 bytes (Duskhollow.exe 3,999,360 + Data/tutorial 103 "
              "+ Data/25 203 + Game.ini 303); the installer holds at most 3,999,968"},
  };
  for (const Case& c : cases) {
    // Each case starts without the folder, so no case's files reach the next one.
    fs::remove_all(game);
    c.lay();
    // An output of an earlier run must not survive a failed one.
    Write(Path("out.bin"), Bytes(10, 1));
    // The whole of stderr must be this one line, prefixed with "mkform: " and ending in a newline.
    EXPECT_EQ(Mkform({Path("out.bin"), "--payload", game}), 1) << c.name;
    EXPECT_EQ(Stderr(), "mkform: " + c.message + "\n") << c.name;
    // The stale 10-byte out.bin written above must be gone.
    EXPECT_FALSE(fs::exists(Path("out.bin"))) << c.name;
    EXPECT_FALSE(fs::exists(Path("out.bin.tmp"))) << c.name;
  }
}

// The stub's form: the same size and layout as any, a directory that carries no patch.
TEST_F(MkformTest, StubCarriesNoPatch) {
  ASSERT_EQ(Mkform({Path("stub.bin"), "--stub"}), 0) << Stderr();
  const Bytes form = Read(Path("stub.bin"));
  EXPECT_TRUE(form == formwriter::BuildStubFormResource());
  ASSERT_EQ(form.size(), 4001463u);
  const std::size_t block = 1460;  // where the pixel block starts in the form
  for (std::size_t i = 0; i < 4; ++i) {
    // Each of the four 8-byte records is four zero bytes followed by four 0xFF bytes.
    const Bytes record(form.begin() + block + 8 * i, form.begin() + block + 8 * i + 8);
    EXPECT_TRUE(record == Bytes({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})) << "record " << i;
  }
  // Everything after the records, up to the last three bytes, must be zero.
  EXPECT_TRUE(std::all_of(form.begin() + block + 32, form.end() - 3,
                          [](std::uint8_t byte) { return byte == 0; }));
}

TEST_F(MkformTest, WrongCommandLinesShowTheUsage) {
  // These are too few or too many entry files, options missing their value, unknown options,
  // --payload or --stub with extra arguments, and --payload without an output.
  const std::vector<std::vector<std::string>> lines = {
      {},
      {"out.bin"},
      {"out.bin", "a", "b", "c"},
      {"out.bin", "a", "b", "c", "d", "e"},
      {"--sample"},
      {"--sample", "dir", "--game"},
      {"--sample", "dir", "--other", "file"},
      {"out.bin", "--payload"},
      {"out.bin", "--payload", "dir", "extra"},
      {"out.bin", "--other", "dir"},
      {"--payload", "dir"},
      {"--sample", "--payload", "dir"},
      {"out.bin", "--stub", "extra"},
  };
  for (const auto& line : lines) {
    // Exit code 2 sets a usage error apart from the 1 of a failed build.
    EXPECT_EQ(Mkform(line), 2);
    EXPECT_NE(Stderr().find("usage"), std::string::npos);
  }
  // The test directory stays empty, because Mkform removes its own stderr capture.
  ExpectOnly({});
}

}  // namespace
