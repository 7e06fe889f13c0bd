// The kit's library: packing a stub with a folder (the result, reproducibility, signatures, the
// one-line failures that leave nothing behind, the game's executable that must be a Windows
// program, the four names found as Windows finds them, the output's name Windows takes for a
// setup program's), the PE checksum, and SHA-256 on both paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "form_samples.h"
#include "formwriter/form_writer.h"
#include "installer/installer.h"
#include "installer/listing.h"
#include "installer/pack.h"
#include "payloadfolder/payload_folder.h"
#include "pe/pe_checksum.h"
#include "pe_samples.h"
#include "sha256/sha256_blocks.h"
#include "support/temp_dir.h"
#include "toolerror/tool_error.h"

namespace {

namespace fs = std::filesystem;
using pe_samples::Bytes;

Bytes Random(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

// Entry 0 a small program followed by random bytes up to its size (at least the program's), the
// others random.
std::array<Bytes, 4> Entries(std::array<std::size_t, 4> sizes, std::uint32_t seed) {
  std::array<Bytes, 4> entries;
  for (std::size_t i = 0; i < 4; ++i) {
    entries[i] = Random(sizes[i], seed + static_cast<std::uint32_t>(i));
  }
  const Bytes program = pe_samples::SmallProgram().file;
  EXPECT_GE(sizes[0], program.size());
  std::copy_n(program.begin(), std::min(program.size(), sizes[0]), entries[0].begin());
  return entries;
}

// An installer as the build leaves it: the stored form of `entries`, the checksum set.
Bytes Installer(bool pe32_plus, bool signed_like, const std::array<Bytes, 4>& entries) {
  pe_samples::Built built = pe_samples::Build(
      pe_samples::SmallInstaller(pe32_plus, false, formwriter::BuildFormResource(entries)));
  pe::SetChecksum(built.file, built.at.optional_header + 64);
  if (!signed_like) return built.file;
  // Signing appends the certificate table and names it in data directory 4.
  Bytes file = built.file;
  const Bytes certificate = Random(1000, 9);
  samples::Poke(file, built.at.data_directories + 8 * 4, file.size(), 4);
  samples::Poke(file, built.at.data_directories + 8 * 4 + 4, certificate.size(), 4);
  file.insert(file.end(), certificate.begin(), certificate.end());
  return file;
}

class Pack : public ::testing::Test {
 protected:
  std::string File(const std::string& name, const Bytes& bytes) {
    return dir_.WriteFile(
        name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  std::string Folder(const std::string& name, const std::array<Bytes, 4>& entries) {
    for (int i = 0; i < 4; ++i) File(name + "/" + payloadfolder::FolderPath(i), entries[i]);
    return dir_.Path(name);
  }
  Bytes Read(const std::string& path) { return files::Read(path); }

  TempDir dir_;
};

const std::array<std::size_t, 4> kSizes = {300000, 70000, 50000, 24};

TEST_F(Pack, TheStubsOwnPayloadGivesTheStubByteForByte) {
  const std::array<Bytes, 4> entries = Entries(kSizes, 1);
  const std::string folder = Folder("payload", entries);
  for (const bool pe32_plus : {false, true}) {
    const std::string stub = File("stub.exe", Installer(pe32_plus, false, entries));
    EXPECT_FALSE(installer::Pack(stub, folder, dir_.Path("out.exe")).signature_removed);
    EXPECT_TRUE(Read(dir_.Path("out.exe")) == Read(stub)) << "PE32+ " << pe32_plus;
  }
}

// The checksum as it is defined: 16-bit words, each sum folded at once, the field left out.
std::uint32_t ChecksumByWords(const Bytes& file, std::size_t checksum_at) {
  std::uint32_t sum = 0;
  for (std::size_t at = 0; at < file.size(); at += 2) {
    if (at >= checksum_at && at < checksum_at + 4) continue;
    const std::uint32_t high = at + 1 < file.size() ? file[at + 1] : 0;
    sum += file[at] | high << 8;
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  return (sum & 0xFFFF) + static_cast<std::uint32_t>(file.size());
}

TEST_F(Pack, CarriesTheFolderAndOnlyThePixelBlockAndChecksumChange) {
  const std::array<Bytes, 4> old_entries = Entries(kSizes, 1);
  // An empty file, and a payload that fills the entry area to the last byte.
  const std::array<std::size_t, 4> full = {3999968 - 1000, 0, 999, 1};
  for (const auto& sizes : {std::array<std::size_t, 4>{1536, 20, 30, 40}, full}) {
    const std::array<Bytes, 4> entries = Entries(sizes, 7);
    const Bytes stub = Installer(false, false, old_entries);
    const std::string out = dir_.Path("new.exe");
    installer::Pack(File("stub.exe", stub), Folder("payload", entries), out);

    const installer::Installer packed = installer::ReadFile(out);
    for (int i = 0; i < 4; ++i) {
      const auto entry = packed.contents.entries[static_cast<std::size_t>(i)];
      EXPECT_TRUE(Bytes(entry.begin(), entry.end()) == entries[i]) << "entry " << i;
    }
    // The same file as the stub built for these entries.
    EXPECT_TRUE(packed.file == Installer(false, false, entries)) << sizes[0];
    const std::size_t checksum_at = packed.contents.pe.checksum_at;
    // Counted here, not by the function that wrote it.
    EXPECT_EQ(samples::Peek(packed.file, checksum_at, 4),
              ChecksumByWords(packed.file, checksum_at));
  }
}

// The kit's stubs carry no patch (every Size -1); packing one gives the installer built for the
// folder all the same.
TEST_F(Pack, AStubThatCarriesNoPatchPacksAsAnyInstaller) {
  const std::array<Bytes, 4> entries = Entries(kSizes, 1);
  const std::string folder = Folder("payload", entries);
  for (const bool pe32_plus : {false, true}) {
    pe_samples::Built built = pe_samples::Build(
        pe_samples::SmallInstaller(pe32_plus, false, formwriter::BuildStubFormResource()));
    pe::SetChecksum(built.file, built.at.optional_header + 64);
    const std::string stub = File("stub.exe", built.file);
    EXPECT_FALSE(installer::ReadFile(stub).contents.CarriesPatch());
    EXPECT_FALSE(installer::Pack(stub, folder, dir_.Path("out.exe")).signature_removed);
    EXPECT_TRUE(Read(dir_.Path("out.exe")) == Installer(pe32_plus, false, entries))
        << "PE32+ " << pe32_plus;
  }
}

TEST_F(Pack, ASignatureIsLeftOut) {
  const std::array<Bytes, 4> entries = Entries(kSizes, 1);
  const std::array<Bytes, 4> other = Entries({2000, 6, 7, 8}, 3);
  for (const bool pe32_plus : {false, true}) {
    const std::string stub = File("signed.exe", Installer(pe32_plus, true, entries));
    EXPECT_TRUE(
        installer::Pack(stub, Folder("other", other), dir_.Path("out.exe")).signature_removed);
    EXPECT_TRUE(Read(dir_.Path("out.exe")) == Installer(pe32_plus, false, other))
        << "PE32+ " << pe32_plus;
  }
}

TEST_F(Pack, FailuresGiveOneLineAndLeaveNoOutput) {
  const std::array<Bytes, 4> entries = Entries(kSizes, 1);
  const Bytes stub = Installer(false, false, entries);
  const std::string good_stub = File("stub.exe", stub);
  const std::string good_folder = Folder("payload", entries);
  const std::string out = dir_.Path("out/Oprava.exe");
  dir_.MakeDir("out");

  const std::string not_pe = File("notes.exe", Bytes(100, 'x'));
  pe_samples::Image no_form = pe_samples::SmallInstaller(false, false, {});
  no_form.resources.resize(2);  // the icon alone
  const std::string without_form = File("other.exe", pe_samples::Build(no_form).file);
  const std::string truncated = File("cut.exe", Bytes(stub.begin(), stub.begin() + 2000000));
  Folder("short", entries);
  fs::remove(dir_.Path("short/Data/25"));
  Folder("large", Entries({3999968 - 3, 1, 1, 2}, 5));

  const struct {
    const char* name;
    std::string stub, folder, out;
    std::string message;
  } cases[] = {
      {"a missing stub", dir_.Path("none.exe"), good_folder, out,
       dir_.Path("none.exe") + ": cannot be read: No such file or directory"},
      {"a stub that is not a PE", not_pe, good_folder, out,
       not_pe + ": not an installer of this project: not a PE file: no MZ signature"},
      {"a PE without the form", without_form, good_folder, out,
       without_form + ": not an installer of this project: no RCDATA resources"},
      {"a truncated installer", truncated, good_folder, out,
       truncated + ": not an installer of this project: data of section .rsrc"},
      {"a missing folder", good_stub, dir_.Path("nowhere"), out,
       dir_.Path("nowhere") + ": no such folder"},
      {"a missing file", good_stub, dir_.Path("short"), out,
       dir_.Path("short") + ": missing Data/25"},
      {"a payload one byte too large", good_stub, dir_.Path("large"), out,
       dir_.Path("large") + ": the four files take 3,999,969 bytes"},
      {"an output in a folder that does not exist", good_stub, good_folder,
       dir_.Path("nowhere/Oprava.exe"),
       dir_.Path("nowhere/Oprava.exe") + ": cannot be written: the folder " + dir_.Path("nowhere") +
           " does not exist"},
      {"an output that is a folder", good_stub, good_folder, dir_.Path("out"),
       dir_.Path("out") + ": cannot be written: is a directory"},
  };
  for (const auto& c : cases) {
    try {
      installer::Pack(c.stub, c.folder, c.out);
      ADD_FAILURE() << c.name << ": packed";
    } catch (const toolerror::Error& error) {
      const std::string what = error.what();
      EXPECT_EQ(what.find(c.message), 0u) << c.name << ": " << what;
      EXPECT_EQ(what.find('\n'), std::string::npos) << c.name << ": " << what;
    }
    EXPECT_FALSE(fs::exists(out)) << c.name;
    EXPECT_FALSE(fs::exists(out + ".tmp")) << c.name;
    EXPECT_FALSE(fs::exists(dir_.Path("nowhere"))) << c.name;
  }
  EXPECT_TRUE(fs::is_empty(dir_.Path("out")));
}

// Entry 0 takes the place of every player's game executable: pack takes only a program Windows
// starts, names what it is, and warns of one built for another machine than i386.
TEST_F(Pack, TheGamesExecutableIsAWindowsProgram) {
  const std::array<Bytes, 4> entries = Entries(kSizes, 1);
  const std::string stub = File("stub.exe", Installer(false, false, entries));
  const std::string out = dir_.Path("out.exe");
  const pe_samples::Built program = pe_samples::SmallProgram();
  const std::size_t characteristics = program.at.pe_header + 4 + 18;
  const std::size_t optional = program.at.optional_header;
  const auto changed = [&](std::size_t at, std::uint32_t value, int bytes) {
    Bytes file = program.file;
    samples::Poke(file, at, value, bytes);
    return file;
  };
  std::string text;
  while (text.size() < 200) text += "[Game]\r\nLang=cs\r\n";
  // The folder with `exe` as its Duskhollow.exe.
  const auto folder = [&](const Bytes& exe) {
    fs::remove_all(dir_.Path("game"));
    std::array<Bytes, 4> with = entries;
    with[0] = exe;
    return Folder("game", with);
  };

  const struct {
    const char* name;
    Bytes exe;
    std::string why;
  } refused[] = {
      {"empty", {}, "it is empty (0 bytes)"},
      {"a text file", Bytes(text.begin(), text.end()), "not a PE file: no MZ signature"},
      {"a DLL", changed(characteristics, 0x2102, 2), "a DLL (PE32 i386), not a program"},
      {"cut inside a section's data", Bytes(program.file.begin(), program.file.end() - 1),
       "data of section .rsrc at offset 1024 (512 bytes) runs past the end of the file (1535 "
       "bytes)"},
      {"headers longer than the file", changed(optional + 60, 0x1000, 4),
       "its headers take 4096 bytes (SizeOfHeaders), the file has 1536"},
      {"not marked executable", changed(characteristics, 0x0100, 2),
       "PE32 i386 image not marked executable"},
      {"a driver", changed(optional + 68, 1, 2),
       "PE32 i386 for subsystem 1, which Windows does not start as a program"},
  };
  for (const auto& c : refused) {
    const std::string game = folder(c.exe);
    try {
      installer::Pack(stub, game, out);
      ADD_FAILURE() << c.name << ": packed";
    } catch (const toolerror::Error& error) {
      EXPECT_EQ(error.what(), game + "/Duskhollow.exe: not a Windows executable: " + c.why)
          << c.name;
    }
    EXPECT_FALSE(fs::exists(out)) << c.name;
    EXPECT_FALSE(fs::exists(out + ".tmp")) << c.name;
  }

  Bytes padded = program.file;
  padded.resize(300000, 0);
  const struct {
    const char* name;
    Bytes exe;
    std::string is;
    bool warned;
  } packed[] = {
      {"a GUI program with bytes after it", entries[0], "PE32 i386 GUI", false},
      {"padded with zeros", padded, "PE32 i386 GUI", false},
      {"a console program", changed(optional + 68, 3, 2), "PE32 i386 console", false},
      {"an x86-64 program", pe_samples::SmallProgram(true).file, "PE32+ x86-64 GUI", true},
  };
  for (const auto& c : packed) {
    const std::string game = folder(c.exe);
    const installer::PackNotes notes = installer::Pack(stub, game, out);
    const std::vector<std::string> warnings = {
        game +
        "/Duskhollow.exe: is PE32+ x86-64 GUI, not PE32 i386: packed all the same, but on "
        "a Windows that cannot run it the game will not start"};
    EXPECT_EQ(notes.warnings, c.warned ? warnings : std::vector<std::string>{}) << c.name;
    const std::string listing = installer::Listing("out.exe", installer::ReadFile(out).contents);
    const std::string line0 = listing.substr(listing.find("\n0  "));
    EXPECT_EQ(line0.substr(0, line0.find('\n', 1)).ends_with("  " + c.is), true)
        << c.name << ": " << line0;
  }
}

// A copy of a game folder from a Windows disk keeps the case the game's installer wrote, and
// Windows finds the files whatever it is; so does pack. Two names that differ only in case are
// one name to Windows, and which file is meant is not known. Other characters are never folded
// to ASCII letters: not the dotless i, the long s or the Kelvin sign.
TEST_F(Pack, FindsTheNamesAsWindowsDoes) {
  const std::array<Bytes, 4> entries = Entries(kSizes, 1);
  const std::string stub = File("stub.exe", Installer(false, false, Entries(kSizes, 2)));
  const Bytes expected = Installer(false, false, entries);
  const std::string out = dir_.Path("out.exe");
  using Paths = std::array<const char*, 4>;
  const Paths usual = {"Duskhollow.exe", "Data/tutorial", "Data/25", "Game.ini"};
  const struct {
    const char* name;
    Paths paths;
    std::vector<std::pair<const char*, int>> copies;  // entry k at another name besides
    std::string error;                                // after "FOLDER: "; "" when it packs
  } cases[] = {
      {"the usual case, with names that only begin alike beside",
       usual,
       {{"Game.ini.bak", 3}, {"Duskhollow.ex", 0}, {"Data/25.old", 2}, {"Data2/25", 2}},
       ""},
      {"as an installer may write them",
       {"DUSKHOLLOW.EXE", "DATA/Tutorial", "DATA/25", "GAME.INI"},
       {},
       ""},
      {"lower case", {"Duskhollow.exe", "data/tutorial", "data/25", "game.ini"}, {}, ""},
      {"Game.ini beside game.ini",
       usual,
       {{"game.ini", 3}},
       "Game.ini and game.ini differ only in case, which Windows does not tell apart: keep one "
       "of them"},
      {"three of them",
       usual,
       {{"GAME.INI", 3}, {"game.ini", 3}},
       "GAME.INI, Game.ini and game.ini"},
      {"Data beside data", usual, {{"data/tutorial", 1}}, "Data and data differ only in case"},
      {"two tutorials in DATA",
       {"Duskhollow.exe", "DATA/tutorial", "DATA/25", "Game.ini"},
       {{"DATA/Tutorial", 1}},
       "DATA/Tutorial and DATA/tutorial differ only in case"},
      {"a dotless i",
       {"Duskhollow.exe", "Data/tutorial", "Data/25", "Game.in\xC4\xB1"},
       {},
       "missing Game.ini"},
      {"a long s",
       {"Du\xC5\xBFkhollow.exe", "Data/tutorial", "Data/25", "Game.ini"},
       {},
       "missing Duskhollow.exe"},
      {"a Kelvin sign",
       {"Dus\xE2\x84\xAAhollow.exe", "DATA/tutorial", "DATA/25", "Game.ini"},
       {},
       "missing Duskhollow.exe"},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir_.Path("game"));
    for (std::size_t i = 0; i < 4; ++i) File(std::string("game/") + c.paths[i], entries[i]);
    for (const auto& [path, k] : c.copies) {
      File(std::string("game/") + path, entries[static_cast<std::size_t>(k)]);
    }
    const std::string game = dir_.Path("game");
    try {
      installer::Pack(stub, game, out);
      EXPECT_EQ(c.error, "") << c.name << ": packed";
      EXPECT_TRUE(Read(out) == expected) << c.name;
    } catch (const toolerror::Error& error) {
      EXPECT_EQ(std::string(error.what()).find(game + ": " + c.error), 0u)
          << c.name << ": " << error.what();
      EXPECT_NE(c.error, "") << c.name;
    }
    fs::remove(out);
  }
}

// Windows Vista to 11 take a 32-bit program for a setup program, and ask for administrator rights
// at every start, when its file name holds one of the words and no manifest says what rights it
// needs: pack warns of the output's name then, and packs all the same.
TEST_F(Pack, WarnsOfANameWindowsTakesForASetupProgram) {
  const std::array<Bytes, 4> entries = Entries(kSizes, 1);
  const std::string folder = Folder("payload", entries);
  const std::string elevated =
      "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"><trustInfo "
      "xmlns=\"urn:schemas-microsoft-com:asm.v2\"><security><requestedPrivileges>"
      "<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>"
      "</requestedPrivileges></security></trustInfo></assembly>";
  const std::string controls =
      "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"><dependency>"
      "<dependentAssembly><assemblyIdentity type=\"win32\" "
      "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"/></dependentAssembly>"
      "</dependency></assembly>";
  // A stub with the manifest `manifest` as resource `id` of type 24 (none when empty).
  const auto stub = [&](const std::string& name, bool pe32_plus, const std::string& manifest,
                        std::uint16_t id) {
    pe_samples::Image image =
        pe_samples::SmallInstaller(pe32_plus, false, formwriter::BuildStubFormResource());
    if (!manifest.empty()) {
      image.resources.push_back({{24, ""}, {id, ""}, 0, Bytes(manifest.begin(), manifest.end())});
    }
    return File(name, pe_samples::Build(image).file);
  };
  const std::string plain = stub("plain.exe", false, "", 1);
  const struct {
    const char* name;
    std::string stub;
    std::string out;   // under the test's folder
    std::string word;  // "" when there is no warning
  } cases[] = {
      {"setup", plain, "Duskhollow-CZ-setup.exe", "setup"},
      {"capitals", plain, "INSTALL.exe", "install"},
      {"with a digit", plain, "update1.exe", "update"},
      {"patch", plain, "duskhollow_patch_cz.exe", "patch"},
      {"upgrade", plain, "Upgrade.EXE", "upgrade"},
      {"two words: the first named", plain, "patch-Setup.exe", "patch"},
      {"the word in a longer one", plain, "uninstaller.exe", "install"},
      {"Oprava.exe", plain, "Oprava.exe", ""},
      {"cestina.exe", plain, "cestina.exe", ""},
      {"the word in the folder only", plain, "setup/Oprava.exe", ""},
      {"the elevated stub", stub("elevated.exe", false, elevated, 1), "Duskhollow-CZ-setup.exe",
       ""},
      {"a manifest that says no rights", stub("controls.exe", false, controls, 1), "setup.exe",
       "setup"},
      {"a manifest the loader does not read for a program", stub("id2.exe", false, elevated, 2),
       "setup.exe", "setup"},
      {"an x86-64 stub", stub("x64.exe", true, "", 1), "setup.exe", ""},
  };
  dir_.MakeDir("setup");
  for (const auto& c : cases) {
    const std::string out = dir_.Path(c.out);
    std::vector<std::string> warnings = installer::Pack(c.stub, folder, out).warnings;
    EXPECT_TRUE(fs::exists(out)) << c.name;
    // The x86-64 stub's own warning is another test's.
    std::erase_if(warnings, [&](const std::string& warning) {
      return warning.starts_with(c.stub + ": is a stub for x86-64");
    });
    if (c.word.empty()) {
      EXPECT_EQ(warnings, std::vector<std::string>{}) << c.name;
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u) << c.name;
    EXPECT_EQ(warnings[0],
              out + ": its name holds \"" + c.word +
                  "\": Windows Vista to 11 take a 32-bit program without a manifest whose name "
                  "holds it for a setup program and ask for administrator rights at every start, "
                  "wherever the game is; name it without the word (Oprava.exe) or pack the "
                  "elevated stub (stub-elevated/Oprava.exe)")
        << c.name;
  }
}

// pack never writes over what it reads, nor over a file that is no installer: the output is
// refused, before anything is written, when it is the stub or one of the folder's files, however
// it is named (a link to it, a hard link, a path through a link to the folder), when it is a
// file there that is no installer of this project, or a read-only file. An installer there is
// replaced. (Another letter case names the same file on Windows only: the Windows tool's rows
// in tests/tools/maintainer.sh.)
TEST_F(Pack, NeverWritesOverWhatItReadsOrWhatIsNoInstaller) {
  const std::array<Bytes, 4> entries = Entries(kSizes, 1);
  const Bytes stub_bytes = Installer(false, false, Entries(kSizes, 2));
  const std::string stub = File("kit/stub/Oprava.exe", stub_bytes);
  const std::string folder = Folder("my-patch", entries);
  const Bytes expected = Installer(false, false, entries);
  const Bytes notes = {'m', 'y', ' ', 'n', 'o', 't', 'e', 's'};
  fs::create_directory_symlink(folder, dir_.Path("patch-link"));
  const std::string kNoInstaller =
      "is there and is not an installer of this project, so it is left as it is: move it away, "
      "or write the installer elsewhere";
  const std::string kReadsIt =
      " (the same file), and pack never writes over what it reads: name another OUT";

  const struct {
    const char* name;
    std::string out;
    std::function<void(const std::string& out)> lay;  // what is at `out` before
    std::string refusal;                              // after "OUT: "; "" when it packs
  } cases[] = {
      {"the stub", stub, [](const std::string&) {}, "is the stub " + stub + kReadsIt},
      {"a link to the stub", dir_.Path("out/link.exe"),
       [&](const std::string& out) { fs::create_symlink(stub, out); },
       "is the stub " + stub + kReadsIt},
      {"a hard link to the stub", dir_.Path("out/hard.exe"),
       [&](const std::string& out) { fs::create_hard_link(stub, out); },
       "is the stub " + stub + kReadsIt},
      {"the folder's Game.ini", folder + "/Game.ini", [](const std::string&) {},
       "is the folder's Game.ini" + kReadsIt},
      {"the folder's Data/25 through a link to the folder", dir_.Path("patch-link/Data/25"),
       [](const std::string&) {}, "is the folder's Data/25" + kReadsIt},
      {"the folder's Duskhollow.exe through a link to it", dir_.Path("out/game.exe"),
       [&](const std::string& out) { fs::create_symlink(folder + "/Duskhollow.exe", out); },
       "is the folder's Duskhollow.exe" + kReadsIt},
      {"an existing notes.txt", dir_.Path("out/notes.txt"),
       [&](const std::string&) { File("out/notes.txt", notes); }, kNoInstaller},
      {"an existing file cut short", dir_.Path("out/cut.exe"),
       [&](const std::string&) {
         File("out/cut.exe", Bytes(expected.begin(), expected.begin() + 100000));
       },
       kNoInstaller},
      {"a read-only installer", dir_.Path("out/read-only.exe"),
       [&](const std::string& out) {
         File("out/read-only.exe", stub_bytes);
         fs::permissions(out,
                         fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                         fs::perm_options::remove);
       },
       "is read-only, and it is left as it is: make it writable (Windows: clear Read-only in its "
       "Properties; Linux: chmod u+w) or write elsewhere"},
      {"a read-only file written by its owner alone", dir_.Path("out/mine.exe"),
       [&](const std::string& out) {
         File("out/mine.exe", stub_bytes);
         fs::permissions(out, fs::perms::owner_write, fs::perm_options::replace);
       },
       ""},
      {"an installer made before", dir_.Path("out/Oprava.exe"),
       [&](const std::string&) { File("out/Oprava.exe", Installer(true, true, entries)); }, ""},
      {"a copy of the stub", dir_.Path("out/copy.exe"),
       [&](const std::string&) { File("out/copy.exe", stub_bytes); }, ""},
      {"nothing there", dir_.Path("out/new.exe"), [](const std::string&) {}, ""},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir_.Path("out"));
    dir_.MakeDir("out");
    c.lay(c.out);
    const bool was_there = fs::exists(fs::symlink_status(c.out));
    const Bytes before = was_there ? Read(c.out) : Bytes{};
    try {
      installer::Pack(stub, folder, c.out);
      EXPECT_EQ(c.refusal, "") << c.name << ": packed";
      EXPECT_TRUE(Read(c.out) == expected) << c.name;
    } catch (const toolerror::Error& error) {
      EXPECT_EQ(error.what(), c.out + ": " + c.refusal) << c.name;
      if (was_there) {
        EXPECT_TRUE(Read(c.out) == before) << c.name;
      }
    }
    EXPECT_FALSE(fs::exists(c.out + ".tmp")) << c.name;
    EXPECT_TRUE(Read(stub) == stub_bytes) << c.name;
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(Read(folder + "/" + payloadfolder::FolderPath(i)) == entries[i]) << c.name;
    }
  }
}

// What packs all the same but is seldom meant: an empty data file (every player's file becomes
// empty; an entry of size 0 is valid in the container) and a stub for another machine than the
// i686 product's.
TEST_F(Pack, WarnsOfEmptyDataFilesAndAStubForAnotherMachine) {
  const std::array<Bytes, 4> entries = Entries(kSizes, 1);
  const std::string stub = File("stub.exe", Installer(false, false, Entries(kSizes, 2)));
  const std::string x64 = File("x64.exe", Installer(true, false, Entries(kSizes, 2)));
  const std::string out = dir_.Path("out.exe");
  const auto empty = [&](const std::string& folder, const char* path, const char* target) {
    return dir_.Path(folder) + "/" + path + ": is empty (0 bytes): every player's " + target +
           " becomes an empty file; packed all the same";
  };
  const std::string kX64 =
      x64 +
      ": is a stub for x86-64 (PE32+ x86-64), not for i686: what it packs does not run on 32-bit "
      "Windows, and the installer for players is the i686 one (the kit's stub/Oprava.exe); "
      "packed all the same";
  const struct {
    const char* name;
    std::string stub;
    std::vector<int> empty;  // entries left empty
    std::vector<std::string> warnings;
  } cases[] = {
      {"none", stub, {}, {}},
      {"an empty Data/tutorial", stub, {1}, {empty("f1", "Data/tutorial", "Data\\tutorial")}},
      {"an empty Data/25", stub, {2}, {empty("f2", "Data/25", "Data\\25")}},
      {"an empty Game.ini", stub, {3}, {empty("f3", "Game.ini", "Game.ini")}},
      {"all three",
       stub,
       {1, 2, 3},
       {empty("f4", "Data/tutorial", "Data\\tutorial"), empty("f4", "Data/25", "Data\\25"),
        empty("f4", "Game.ini", "Game.ini")}},
      {"an x86-64 stub", x64, {}, {kX64}},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::array<Bytes, 4> with = entries;
    for (const int i : c.empty) with[static_cast<std::size_t>(i)] = {};
    const std::string folder = Folder("f" + std::to_string(n++), with);
    EXPECT_EQ(installer::Pack(c.stub, folder, out).warnings, c.warnings) << c.name;
    const installer::Installer packed = installer::ReadFile(out);
    for (int i = 0; i < 4; ++i) {
      const auto entry = packed.contents.entries[static_cast<std::size_t>(i)];
      EXPECT_TRUE(Bytes(entry.begin(), entry.end()) == with[i]) << c.name << ": entry " << i;
    }
  }
}

TEST(PeChecksum, IsTheFoldedSumOfSixteenBitWords) {
  const struct {
    std::size_t size;
    std::size_t checksum_at;
    std::uint8_t fill;  // 0: random bytes
  } cases[] = {
      {4096, 0xD8, 0},        {4097, 0xD8, 0},           {4098, 0x58, 0},
      {4099, 0x12A, 0},       {65536, 0x40, 0xFF},  // every word 0xFFFF: the fold must not give 0
      {1024, 0x80, 0x00 + 1}, {4000000 + 777, 0x128, 0},
  };
  for (const auto& c : cases) {
    Bytes file =
        c.fill != 0 ? Bytes(c.size, c.fill) : Random(c.size, static_cast<std::uint32_t>(c.size));
    EXPECT_EQ(pe::Checksum(file, c.checksum_at), ChecksumByWords(file, c.checksum_at))
        << c.size << " bytes, field at " << c.checksum_at;
    // The field's own bytes do not count.
    pe::SetChecksum(file, c.checksum_at);
    EXPECT_EQ(pe::Checksum(file, c.checksum_at), ChecksumByWords(file, c.checksum_at));
  }
}

TEST(Sha256Blocks, TheExtensionsAgreeWithThePortableFunction) {
  if (!sha256::HasShaExtensions()) GTEST_SKIP() << "no SHA extensions here";
  for (const std::size_t blocks : {1u, 2u, 3u, 17u, 1000u}) {
    const Bytes data = Random(64 * blocks, static_cast<std::uint32_t>(blocks));
    std::uint32_t portable[8] = {1, 2, 3, 4, 0x89abcdef, 0xfedcba98, 0x76543210, 0x0f1e2d3c};
    std::uint32_t extensions[8];
    std::copy(portable, portable + 8, extensions);
    sha256::PortableBlocks(portable, data.data(), blocks);
    sha256::ShaExtensionBlocks(extensions, data.data(), blocks);
    EXPECT_TRUE(std::equal(portable, portable + 8, extensions)) << blocks << " blocks";
  }
}

}  // namespace
