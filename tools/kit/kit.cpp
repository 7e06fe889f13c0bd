/*
 * Turns the command line into one of the kit's verbs and runs it: Dispatch matches the verb and
 * the argument count, each verb builds its report as text for WriteOut and returns the exit
 * status, and a lone argument that is no command word is taken for a dropped folder. Run turns any
 * std::exception into one "oprava-kit: why" line with status 1, and pauses for Enter when the
 * console is the tool's own.
 */
#include "kit/kit.h"

#include <sstream>
#include <string>

#include "installer/installer.h"
#include "installer/listing.h"
#include "installer/pack.h"
#include "installer/verify.h"
#include "kit/console.h"
#include "payloadfolder/payload_folder.h"
#include "toolerror/tool_error.h"

namespace kit {
namespace {

using files::Path;
using files::Text;

// Written to the standard output for --help alone, and to the standard error with status 2 for any
// command line Dispatch does not take.
constexpr const char* kUsage =
    "usage: oprava-kit pack STUB FOLDER OUT   OUT: the installer STUB carrying the four files of "
    "FOLDER\n"
    "       oprava-kit list EXE               what an installer carries, its stub (plain or "
    "elevated), signed or not\n"
    "       oprava-kit verify EXE [FOLDER]    that EXE is byte for byte what pack makes from the "
    "kit's stub\n"
    "                                         with the four files it carries (and that they are "
    "FOLDER's)\n"
    "       oprava-kit extract EXE DIR        its entries written under DIR\n"
    "       oprava-kit FOLDER                 FOLDER packed with the kit's stub/Oprava.exe into "
    "Oprava.exe beside FOLDER\n"
    "       oprava-kit --help                 this text\n"
    "A folder laid out like the game holds Duskhollow.exe, Data/tutorial, Data/25 and Game.ini.\n"
    "verify takes the kit's stub/ and stub-elevated/ beside the tool (verify --stubs KIT EXE: in "
    "the folder KIT);\n"
    "an Authenticode signature is left to its own check: osslsigncode verify, signtool verify "
    "/pa.\n";

// The words a refusal of a lone argument ends with.
constexpr const char* kFolderHint =
    "drop a folder laid out like the game (Duskhollow.exe, Data/tutorial, Data/25, Game.ini) onto "
    "the tool, or give a command (oprava-kit --help)";

std::string Listing(const Path& exe, const installer::Installer& read) {
  return installer::Listing(Text(exe), read.contents);
}

// Any refusal to read throws on to Run, which reports it with status 1.
int List(const Path& exe) {
  WriteOut(Listing(exe, installer::ReadFile(exe)));
  return 0;
}

// Where the kit keeps its stubs: beside the tool, or in the folder --stubs names.
struct Stubs {
  Path folder;
  bool named = false;  // by --stubs
};

// The folder's differences are only gathered, not thrown, so the whole-file comparison still runs
// and both kinds appear in one report; `folder` is null when no FOLDER was given.
int Verify(const Path& exe, const Path* folder, const Stubs& stubs) {
  const installer::Installer read = installer::ReadPatch(exe);
  const installer::Contents& contents = read.contents;
  std::vector<std::string> folder_differences;
  if (folder != nullptr) {
    folder_differences = payloadfolder::Differences(contents.entries, *folder);
  }

  const std::string stub_kind = contents.elevated ? "elevated" : "plain";
  // The stub folder is picked from what the installer carries, so a plain and an elevated
  // installer are each compared with their own kind of stub; the missing-stub hint depends on
  // whether --stubs named the folder.
  const Path stub = stubs.folder / installer::StubFolder(contents) / "Oprava.exe";
  if (files::KindOf(stub) == files::Kind::kMissing) {
    throw toolerror::Error(
        Text(stub),
        "missing: verify compares " + Text(exe) + " with the kit's " + stub_kind +
            " stub, and looked for it " +
            (stubs.named ? "in the folder --stubs names: name the kit's folder, which holds "
                           "stub/ and stub-elevated/"
                         : "beside the tool: run the oprava-kit of the kit's folder, beside "
                           "stub/ and stub-elevated/, or name that folder: oprava-kit verify "
                           "--stubs KIT EXE [FOLDER]"));
  }
  const std::vector<std::string> differences =
      installer::DifferencesFromPack(read, Text(exe), files::Read(stub), Text(stub));

  // The report is built whole and written once: listing, then folder differences, then the
  // verdict.
  std::string said = Listing(exe, read);
  for (const std::string& difference : folder_differences) {
    said += "verify: " + difference + "\n";
  }
  const std::string made = "what pack makes from the kit's " + stub_kind + " stub (" + Text(stub) +
                           ") with the four files it carries";
  if (differences.empty()) {
    if (folder != nullptr && folder_differences.empty()) {
      said += "verify: all four entries match " + Text(*folder) + "\n";
    }
    said += "verify: " + Text(exe) + " is byte for byte " + made +
            (contents.Signed()
                 ? ", apart from its Authenticode signature, which verify leaves to its own "
                   "check: osslsigncode verify (Linux) or signtool verify /pa (Windows)\n"
                 : "; it is not signed\n");
  } else {
    said += "verify: " + Text(exe) + " is not " + made +
            (contents.Signed() ? " (its signature apart):\n" : ":\n");
    for (const std::string& difference : differences) said += "verify:   " + difference + "\n";
    const std::string why =
        "it was changed after pack wrote it, or made by another version of the kit: do not "
        "ship it; pack it again with this kit\n";
    // With a folder that matches, the difference lies in the rest of the file, and the line says
    // so.
    if (folder != nullptr && folder_differences.empty()) {
      said += "verify: the four entries match " + Text(*folder) + ", but the rest of " + Text(exe) +
              " does not: " + why;
    } else {
      said += "verify: " + why;
    }
  }
  WriteOut(said);
  // Status 0 needs both lists empty; either kind of difference gives 1.
  return differences.empty() && folder_differences.empty() ? 0 : 1;
}

int Extract(const Path& exe, const Path& dir) {
  const installer::Installer read = installer::ReadPatch(exe);
  // A place it will not write to is its one line, before the listing.
  payloadfolder::CheckEntryPlaces(dir);
  WriteOut(Listing(exe, read));
  // The entry lines are gathered in a stream so that, when a write fails part way, the lines
  // already made are written before the exception goes on to Run, which prints its error after
  // them.
  std::ostringstream out;
  try {
    payloadfolder::WriteEntries(out, read.contents.entries, dir);
  } catch (...) {
    WriteOut(out.str());
    throw;
  }
  WriteOut(out.str());
  return 0;
}

// Packs, then reads the new installer back from its file and lists it.
int PackAndList(const Path& stub, const Path& folder, const Path& out) {
  // `out` is written before anything is said, and the listing comes from reading that file back,
  // so it shows what was actually written.
  const installer::PackNotes notes = installer::Pack(stub, folder, out);
  std::string said = "pack: " + Text(out) + " is " + Text(stub) + " carrying the payload of " +
                     Text(folder) + ":\n";
  said += Listing(out, installer::ReadFile(out));
  if (notes.signature_removed) {
    said += "pack: " + Text(stub) + " was signed; that signature does not cover the new payload " +
            "and is left out: sign " + Text(out) + " again\n";
  }
  WriteOut(said);
  // Warnings follow the whole report, on the standard error.
  for (const std::string& warning : notes.warnings) {
    WriteErr("oprava-kit: warning: " + warning + "\n");
  }
  return 0;
}

// One argument that is no command: a folder dropped onto the tool, packed with the kit's own
// stub into Oprava.exe beside it.
int Drop(Path folder) {
  switch (files::KindOf(folder)) {
    case files::Kind::kDirectory:
      break;
    case files::Kind::kMissing:
      throw toolerror::Error(Text(folder), std::string("no such folder: ") + kFolderHint);
    default:
      throw toolerror::Error(Text(folder), std::string("is not a folder: ") + kFolderHint);
  }
  if (!folder.has_filename()) folder = folder.parent_path();  // "Patch\" names "Patch"
  // The stub is looked for beside the running executable, not beside the folder or in the working
  // directory.
  const Path stub = files::OwnExecutable().parent_path() / "stub" / "Oprava.exe";
  if (files::KindOf(stub) == files::Kind::kMissing) {
    throw toolerror::Error(Text(stub),
                           "missing: a folder given alone is packed with the kit's stub beside "
                           "the tool; run the oprava-kit of the kit's folder, beside stub/, or "
                           "name a stub: oprava-kit pack STUB FOLDER OUT");
  }
  // Because of the trailing-separator step, both "Games/Patch" and "Games/Patch/" give
  // "Games/Oprava.exe"; without it, parent_path of "Games/Patch/" is "Games/Patch" and the
  // installer would land inside the folder.
  return PackAndList(stub, folder, folder.parent_path() / "Oprava.exe");
}

// "--stubs" counts as a command so that a lone "--stubs" gets the usage instead of being packed as
// a folder.
bool IsCommand(const std::string& word) {
  return word == "pack" || word == "list" || word == "verify" || word == "extract" ||
         word == "--stubs";
}

int Dispatch(std::vector<Path> args) {
  const std::string verb = args.empty() ? "" : Text(args[0]);
  // --help or -h is honoured only alone; with more after it the line falls through to the usage on
  // the standard error.
  if ((verb == "--help" || verb == "-h") && args.size() == 1) {
    WriteOut(kUsage);
    return 0;
  }
  if (verb == "pack" && args.size() == 4) return PackAndList(args[1], args[2], args[3]);
  if (verb == "list" && args.size() == 2) return List(args[1]);
  if (verb == "verify") {
    Stubs stubs{files::OwnExecutable().parent_path()};
    // --stubs is taken only right after verify, and its two words are erased so the counts below
    // hold with or without it: "verify --stubs KIT EXE DIR" becomes "verify EXE DIR", size 3.
    if (args.size() >= 3 && Text(args[1]) == "--stubs") {
      stubs = {args[2], true};
      args.erase(args.begin() + 1, args.begin() + 3);
    }
    if (args.size() == 2) return Verify(args[1], nullptr, stubs);
    if (args.size() == 3) return Verify(args[1], &args[2], stubs);
  }
  if (verb == "extract" && args.size() == 3) return Extract(args[1], args[2]);
  // A known verb with a wrong count reaches here and is refused, since IsCommand keeps it from
  // being taken for a folder.
  if (args.size() == 1 && !IsCommand(verb)) return Drop(args[0]);
  WriteErr(kUsage);
  return 2;
}

}  // namespace

int Run(const std::vector<Path>& args) {
  int status;
  try {
    status = Dispatch(args);
  } catch (const std::exception& error) {
    WriteErr(std::string("oprava-kit: ") + error.what() + "\n");
    status = 1;
  }
  // Only a console made for the tool alone waits, so a window opened by a drop stays open after
  // either outcome until Enter.
  if (OwnsConsole()) {
    WriteOut("\nPress Enter to close this window.\n");
    WaitForEnter();
  }
  return status;
}

}  // namespace kit
