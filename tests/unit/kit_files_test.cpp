// The kit's files on Linux as a maintainer's folder may hold them: no write goes through a link
// (a temporary name already taken, a link at the file written, a Data/ that is a link), and a
// file that is no regular file is refused when it is opened, without waiting for a writer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "files/files.h"
#include "payloadfolder/payload_folder.h"
#include "support/temp_dir.h"
#include "toolerror/tool_error.h"

namespace {

namespace fs = std::filesystem;
using files::Bytes;

const Bytes kNew = {'n', 'e', 'w'};

// The message of what `write` throws; "" when it throws nothing.
template <typename Write>
std::string Refusal(Write write) {
  try {
    write();
  } catch (const toolerror::Error& error) {
    return error.what();
  }
  return "";
}

class KitFiles : public ::testing::Test {
 protected:
  KitFiles() {
    dir_.WriteFile("elsewhere/target", "keep");
    dir_.MakeDir("out");
  }
  // The file a planted link leads to, unchanged.
  bool TargetKept() { return dir_.ReadFile("elsewhere/target") == "keep"; }

  TempDir dir_;
};

// A name already at the temporary file's place is not opened: not a link to a file elsewhere,
// not a link to nothing (that would create its target), not a leftover file.
TEST_F(KitFiles, ATakenTemporaryNameIsLeftAsItIs) {
  const std::string out = dir_.Path("out/Game.ini");
  const std::string temporary = out + ".tmp";
  const struct {
    const char* name;
    void (*plant)(const TempDir& dir);
  } cases[] = {
      {"a link to a file elsewhere",
       [](const TempDir& d) {
         fs::create_symlink(d.Path("elsewhere/target"), d.Path("out/Game.ini.tmp"));
       }},
      {"a link to nothing",
       [](const TempDir& d) {
         fs::create_symlink(d.Path("elsewhere/new"), d.Path("out/Game.ini.tmp"));
       }},
      {"a leftover file", [](const TempDir& d) { d.WriteFile("out/Game.ini.tmp", "left over"); }},
  };
  // Checked before the write, found by the write's own check, and met by the create itself: a
  // name planted between the check and the write.
  const std::function<void()> writes[] = {
      [&] {
        files::CheckWritable(out);
        files::Write(out, kNew);
      },
      [&] { files::Write(out, kNew); },
      [&] { files::WriteAndRename(temporary, out, kNew); },
  };
  for (const auto& c : cases) {
    c.plant(dir_);
    for (const auto& write : writes) {
      const std::string why = Refusal(write);
      EXPECT_EQ(why, temporary + ": is in the way: it is the name of the temporary file " + out +
                         " is written to, and it is left as it is (remove it and try again)")
          << c.name;
    }
    EXPECT_TRUE(TargetKept()) << c.name;
    EXPECT_FALSE(fs::exists(dir_.Path("elsewhere/new"))) << c.name;
    EXPECT_FALSE(fs::exists(fs::symlink_status(out))) << c.name;
    EXPECT_TRUE(fs::exists(fs::symlink_status(temporary))) << c.name;
    fs::remove(temporary);
  }
}

// A link at the file written is replaced by the file, not written through.
TEST_F(KitFiles, ALinkAtTheFileIsReplaced) {
  const std::string out = dir_.Path("out/Game.ini");
  fs::create_symlink(dir_.Path("elsewhere/target"), out);
  files::Write(out, kNew);
  EXPECT_TRUE(TargetKept());
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out)));
  EXPECT_EQ(files::Read(out), kNew);
  EXPECT_FALSE(fs::exists(out + ".tmp"));
}

// extract's folder: its Data/ must be a folder of its own and no file it writes read-only, checked
// before anything is written, so a refusal leaves the folder as it was and nothing outside it
// changes. The folder itself is
// the maintainer's and may be a link.
TEST_F(KitFiles, EntriesAreWrittenOnlyIntoFoldersOfTheirOwn) {
  const std::array<Bytes, 4> bytes = {Bytes{'M', 'Z'}, Bytes(10, 't'), Bytes{}, Bytes{'[', ']'}};
  const payloadfolder::EntryViews entries = {bytes[0], bytes[1], bytes[2], bytes[3]};
  const std::string out = dir_.Path("out");
  const struct {
    const char* name;
    void (*plant)(const TempDir& dir);
    std::string refusal;  // after "DIR/"; "" when the entries are written
  } cases[] = {
      {"Data a link to another folder",
       [](const TempDir& d) {
         fs::create_directory_symlink(d.Path("elsewhere"), d.Path("out/Data"));
       },
       "Data: is a link, and nothing is written through a link: make it a folder of its own, or "
       "take another folder"},
      {"Data a link to nothing",
       [](const TempDir& d) { fs::create_symlink(d.Path("elsewhere/Data"), d.Path("out/Data")); },
       "Data: is a link"},
      {"Data a file", [](const TempDir& d) { d.WriteFile("out/Data", "x"); },
       "Data: is not a folder"},
      {"Data a FIFO", [](const TempDir& d) { ::mkfifo(d.Path("out/Data").c_str(), 0600); },
       "Data: is not a folder"},
      {"Game.ini.tmp a link",
       [](const TempDir& d) {
         fs::create_symlink(d.Path("elsewhere/target"), d.Path("out/Game.ini.tmp"));
       },
       "Game.ini.tmp: is in the way"},
      {"Data/25.tmp a link",
       [](const TempDir& d) {
         d.MakeDir("out/Data");
         fs::create_symlink(d.Path("elsewhere/target"), d.Path("out/Data/25.tmp"));
       },
       "Data/25.tmp: is in the way"},
      {"Game.ini read-only",
       [](const TempDir& d) {
         d.WriteFile("out/Game.ini", "mine");
         fs::permissions(d.Path("out/Game.ini"), fs::perms::owner_read, fs::perm_options::replace);
       },
       "Game.ini: is read-only, and it is left as it is: make it writable"},
      {"Game.ini a link",
       [](const TempDir& d) {
         fs::create_symlink(d.Path("elsewhere/target"), d.Path("out/Game.ini"));
       },
       ""},
  };
  for (const auto& c : cases) {
    fs::remove_all(out);
    dir_.MakeDir("out");
    c.plant(dir_);
    const auto before = dir_.Names("out");
    std::ostringstream said;
    const std::string why = Refusal([&] { payloadfolder::WriteEntries(said, entries, out); });
    EXPECT_TRUE(TargetKept()) << c.name;
    EXPECT_EQ(dir_.Names("elsewhere"), std::vector<std::string>{"target"}) << c.name;
    if (c.refusal.empty()) {
      EXPECT_EQ(why, "") << c.name;
      EXPECT_EQ(dir_.ReadFile("out/Game.ini"), "[]") << c.name;
      continue;
    }
    EXPECT_EQ(why.find(out + "/" + c.refusal), 0u) << c.name << ": " << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << c.name;
    EXPECT_EQ(said.str(), "") << c.name;
    EXPECT_EQ(dir_.Names("out"), before) << c.name;
  }

  // extract's folder given as a link: written where it leads.
  fs::remove_all(out);
  fs::create_directory_symlink(dir_.Path("elsewhere"), out);
  std::ostringstream said;
  payloadfolder::WriteEntries(said, entries, out);
  EXPECT_EQ(dir_.ReadFile("elsewhere/Data/tutorial"), std::string(10, 't'));
}

// A FIFO would keep open() waiting for a writer; every input is refused when it is opened.
TEST_F(KitFiles, WhatIsNoRegularFileIsRefusedAtOnce) {
  const std::string fifo = dir_.Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    std::string why;
  } cases[] = {
      {fifo, "is a FIFO, not a regular file"},
      {"/dev/null", "is a character device, not a regular file"},
      {dir_.Path("out"), "is a directory"},
  };
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Refusal([&] { files::Read(c.path); }), c.path + ": cannot be read: " + c.why);
    EXPECT_EQ(Refusal([&] { files::Reader reader(c.path); }),
              c.path + ": cannot be read: " + c.why);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.path;
  }
}

}  // namespace
