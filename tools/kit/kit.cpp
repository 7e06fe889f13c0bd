#include "kit/kit.h"

#include <sstream>
#include <string>

#include "installer/installer.h"
#include "installer/listing.h"
#include "installer/pack.h"
#include "kit/console.h"
#include "payloadfolder/payload_folder.h"
#include "toolerror/tool_error.h"

namespace kit {
namespace {

using files::Path;
using files::Text;

constexpr const char* kUsage =
    "usage: oprava-kit pack STUB FOLDER OUT   OUT: the installer STUB carrying the four files of "
    "FOLDER\n"
    "       oprava-kit list EXE               what an installer carries\n"
    "       oprava-kit verify EXE FOLDER      its entries against a folder laid out like the game\n"
    "       oprava-kit extract EXE DIR        its entries written under DIR\n"
    "       oprava-kit FOLDER                 FOLDER packed with the kit's stub/Oprava.exe into "
    "Oprava.exe beside FOLDER\n"
    "A folder laid out like the game holds Duskhollow.exe, Data/tutorial, Data/25 and Game.ini.\n";

std::string Listing(const Path& exe, const installer::Installer& read) {
  return installer::Listing(Text(exe), read.contents);
}

int List(const Path& exe) {
  WriteOut(Listing(exe, installer::ReadFile(exe)));
  return 0;
}

int Verify(const Path& exe, const Path& folder) {
  const installer::Installer read = installer::ReadPatch(exe);
  const std::vector<std::string> differences =
      payloadfolder::Differences(read.contents.entries, folder);
  std::string said = Listing(exe, read);
  for (const std::string& difference : differences) said += "verify: " + difference + "\n";
  if (differences.empty()) said += "verify: all four entries match " + Text(folder) + "\n";
  WriteOut(said);
  return differences.empty() ? 0 : 1;
}

int Extract(const Path& exe, const Path& dir) {
  const installer::Installer read = installer::ReadPatch(exe);
  // A place it will not write to is its one line, before the listing.
  payloadfolder::CheckEntryPlaces(dir);
  WriteOut(Listing(exe, read));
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
  const installer::PackNotes notes = installer::Pack(stub, folder, out);
  std::string said = "pack: " + Text(out) + " is " + Text(stub) + " carrying the payload of " +
                     Text(folder) + ":\n";
  said += Listing(out, installer::ReadFile(out));
  if (notes.signature_removed) {
    said += "pack: " + Text(stub) + " was signed; that signature does not cover the new payload " +
            "and is left out: sign " + Text(out) + " again\n";
  }
  WriteOut(said);
  for (const std::string& warning : notes.warnings) {
    WriteErr("oprava-kit: warning: " + warning + "\n");
  }
  return 0;
}

// A folder dropped onto the tool: packed with the kit's own stub into Oprava.exe beside it.
int Drop(Path folder) {
  if (!folder.has_filename()) folder = folder.parent_path();  // "Patch\" names "Patch"
  const Path stub = files::OwnExecutable().parent_path() / "stub" / "Oprava.exe";
  const Path out = folder.parent_path() / "Oprava.exe";
  if (files::KindOf(out) != files::Kind::kMissing) {
    try {
      installer::ReadFile(out);
    } catch (const toolerror::Error&) {
      throw toolerror::Error(Text(out),
                             "is there and is not an installer of this project; it is "
                             "left as it is (move it away and try again)");
    }
  }
  return PackAndList(stub, folder, out);
}

int Dispatch(const std::vector<Path>& args) {
  const std::string verb = args.empty() ? "" : Text(args[0]);
  if (verb == "pack" && args.size() == 4) return PackAndList(args[1], args[2], args[3]);
  if (verb == "list" && args.size() == 2) return List(args[1]);
  if (verb == "verify" && args.size() == 3) return Verify(args[1], args[2]);
  if (verb == "extract" && args.size() == 3) return Extract(args[1], args[2]);
  if (args.size() == 1 && files::KindOf(args[0]) == files::Kind::kDirectory) {
    return Drop(args[0]);
  }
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
  if (OwnsConsole()) {
    WriteOut("\nPress Enter to close this window.\n");
    WaitForEnter();
  }
  return status;
}

}  // namespace kit
