#include "kit/kit.h"

#include <sstream>
#include <stdexcept>
#include <string>

#include "inspect/game_folder.h"
#include "inspect/listing.h"
#include "kit/console.h"
#include "kit/pack.h"

namespace kit {
namespace {

using fileio::Path;
using fileio::Text;

constexpr const char* kUsage =
    "usage: oprava-kit pack STUB FOLDER OUT   OUT: the installer STUB carrying the four files of "
    "FOLDER\n"
    "       oprava-kit list EXE               what an installer carries\n"
    "       oprava-kit verify EXE FOLDER      its entries against a folder laid out like the game\n"
    "       oprava-kit extract EXE DIR        its entries written under DIR\n"
    "       oprava-kit FOLDER                 FOLDER packed with the kit's stub/Oprava.exe into "
    "Oprava.exe beside FOLDER\n"
    "A folder laid out like the game holds Duskhollow.exe, Data/tutorial, Data/25 and Game.ini.\n";

std::string Listing(const Path& exe, const Installer& installer) {
  std::ostringstream out;
  inspect::PrintListing(out, Text(exe), installer.contents);
  return out.str();
}

int List(const Path& exe) {
  WriteOut(Listing(exe, ReadInstallerFile(exe)));
  return 0;
}

int Verify(const Path& exe, const Path& folder) {
  const Installer installer = ReadInstallerFile(exe);
  std::ostringstream out;
  const bool match = inspect::VerifyEntries(out, installer.contents, folder);
  WriteOut(Listing(exe, installer) + out.str());
  return match ? 0 : 1;
}

int Extract(const Path& exe, const Path& dir) {
  const Installer installer = ReadInstallerFile(exe);
  WriteOut(Listing(exe, installer));
  std::ostringstream out;
  try {
    inspect::ExtractEntries(out, installer.contents, dir);
  } catch (...) {
    WriteOut(out.str());
    throw;
  }
  WriteOut(out.str());
  return 0;
}

// Packs, then reads the new installer back from its file and lists it.
int PackAndList(const Path& stub, const Path& folder, const Path& out) {
  const bool signature_removed = Pack(stub, folder, out);
  std::string said = "pack: " + Text(out) + " is " + Text(stub) + " carrying the payload of " +
                     Text(folder) + ":\n";
  said += Listing(out, ReadInstallerFile(out));
  if (signature_removed) {
    said += "pack: " + Text(stub) + " was signed; that signature does not cover the new payload " +
            "and is left out: sign " + Text(out) + " again\n";
  }
  WriteOut(said);
  return 0;
}

// A folder dropped onto the tool: packed with the kit's own stub into Oprava.exe beside it.
int Drop(Path folder) {
  if (!folder.has_filename()) folder = folder.parent_path();  // "Patch\" names "Patch"
  const Path stub = fileio::OwnExecutable().parent_path() / "stub" / "Oprava.exe";
  const Path out = folder.parent_path() / "Oprava.exe";
  if (fileio::KindOf(out) != fileio::Kind::kMissing) {
    try {
      ReadInstallerFile(out);
    } catch (const std::runtime_error&) {
      throw std::runtime_error(Text(out) +
                               " is there and is not an installer of this project; it is " +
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
  if (args.size() == 1 && fileio::KindOf(args[0]) == fileio::Kind::kDirectory) {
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
