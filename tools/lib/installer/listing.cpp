/*
 * Builds the kit's text report of an installer from a Contents. It writes three header lines about
 * the file, the form and the stub, then either one line on why there is no patch or one line per
 * entry.
 */
#include "installer/listing.h"

#include <cstdio>
#include <sstream>

#include "installer/game_executable.h"
#include "patch/patch.h"
#include "sha256/sha256.h"

namespace installer {

std::string Listing(const std::string& file_name, const Contents& contents) {
  std::ostringstream out;
  out << file_name << ": " << pe::Describe(contents.pe) << ", RCDATA TFORM1 "
      << files::Grouped(static_cast<std::int64_t>(contents.resource_bytes)) << " bytes\n";
  out << "form " << contents.form_name << " (" << contents.form_class << "), picture "
      << contents.width << " x " << contents.height << " at " << contents.bit_count << " bits\n";
  // Signed() only says that the certificate entry is set; the signature itself is not checked
  // here, so the line names tools that do check it.
  out << DescribeStub(contents) << ", "
      << (contents.Signed() ? "signed (Authenticode; check it with osslsigncode verify or "
                              "signtool verify /pa)"
                            : "not signed")
      << ", " << DescribeMachine(contents.pe)
      << (DescribeMachine(contents.pe) == "i686" ? " (Windows XP SP3 to 11, 32-bit and 64-bit)"
                                                 : " (not for 32-bit Windows)")
      << "\n";
  // A stub is told apart from a broken directory first, since both have no_patch set.
  if (contents.stub) {
    out << "a stub: it carries no patch; pack it with a folder (oprava-kit pack STUB FOLDER "
           "OUT)\n";
    return out.str();
  }
  if (!contents.CarriesPatch()) {
    out << "no patch: " << contents.no_patch
        << "; the installer refuses such a file: pack a new one from the kit's stub/Oprava.exe\n";
    return out.str();
  }
  for (std::size_t i = 0; i < contents.entries.size(); ++i) {
    // The fields are the index, the target name left-aligned in 14 columns, and the size
    // right-aligned in 9. For example, entry 1, Data\tutorial, 201960 gives "1  Data\tutorial
    // 201960  ". Longer names shift the columns, and snprintf cuts the line at 63 characters.
    char line[64];
    std::snprintf(line, sizeof line, "%zu  %-14s %9zu  ", i, TargetFiles[i],
                  contents.entries[i].size());
    out << line << sha256::Hex(contents.entries[i]);
    if (i == 0) out << "  " << DescribeGameExecutable(contents.entries[i]);
    out << "\n";
  }
  return out.str();
}

}  // namespace installer
