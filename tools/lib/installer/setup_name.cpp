/*
 * Decides from its file name whether Windows would treat an installer as a setup program.
 * SetupWordIn finds a setup word in the name, and DeclaresExecutionLevel looks for
 * requestedExecutionLevel in the program's manifest resource. SetupNameWarning combines the two
 * with the PE32+ test into one warning line or none. Only the output's file name is searched, not
 * its folders.
 */
#include "installer/setup_name.h"

#include <algorithm>
#include <array>

#include "pe/pe_image.h"

namespace installer {
namespace {

// RT_MANIFEST, the standard resource type number of manifests.
constexpr std::uint16_t kManifest = 24;
// The manifest the loader reads for a program.
constexpr std::uint16_t kProgramManifestId = 1;

constexpr std::array<std::string_view, 5> kSetupWords = {"setup", "install", "update", "patch",
                                                         "upgrade"};

// Lowers ASCII letters only; all other bytes, including those of multi-byte characters, stay as
// they are.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

std::string_view SetupWordIn(std::string_view file_name) {
  const std::string lower = Lower(file_name);
  std::string_view found;
  std::size_t found_at = std::string::npos;
  // Keeps the word found at the smallest position; starting from npos means a word that is not
  // found never wins. Example: "Update-Setup.exe" gives "update" at 0 rather than "setup" at 7.
  for (const std::string_view word : kSetupWords) {
    const std::size_t at = lower.find(word);
    if (at < found_at) {
      found = word;
      found_at = at;
    }
  }
  return found;
}

bool DeclaresExecutionLevel(std::span<const std::uint8_t> file) {
  const pe::Headers headers = pe::ReadHeaders(file);
  const auto manifest = pe::FindResourceById(file, headers, kManifest, kProgramManifestId);
  if (!manifest) return false;
  // A manifest without it (one that only names common controls, say) leaves Windows guessing.
  constexpr std::string_view kLevel = "requestedExecutionLevel";
  // A plain byte search for the element's name, not an XML parse, so the text counts wherever it
  // appears in the manifest.
  return std::search(manifest->begin(), manifest->end(), kLevel.begin(), kLevel.end()) !=
         manifest->end();
}

std::string SetupNameWarning(std::span<const std::uint8_t> file, const files::Path& out) {
  const std::string_view word = SetupWordIn(files::Text(out.filename()));
  if (word.empty()) return "";
  // Only 32-bit programs are guessed about.
  if (pe::ReadHeaders(file).pe32_plus || DeclaresExecutionLevel(file)) return "";
  return files::Text(out) + ": its name holds \"" + std::string(word) +
         "\": Windows Vista to 11 take a 32-bit program without a manifest whose name holds it "
         "for a setup program and ask for administrator rights at every start, wherever the game "
         "is; name it without the word (Oprava.exe) or pack the elevated stub "
         "(stub-elevated/Oprava.exe)";
}

}  // namespace installer
