// mkform: builds the stored main form with the payload container inside.
//
//   mkform OUTPUT ENTRY0 ENTRY1 ENTRY2 ENTRY3
//   mkform OUTPUT --payload DIR
//   mkform --sample DIR [--game FILE]
//
// The sample payload is a folder laid out like the game, as a maintainer's payload is.
//
// Outputs are written beside their final name and renamed into place, and only when their bytes
// change, so the build may run mkform every time without rebuilding what depends on it. A failed
// run leaves no output: from a payload folder not even an earlier one, which could be taken for
// the result of this run.
#include <array>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "mkform/file_io.h"
#include "mkform/form_writer.h"
#include "mkform/payload_folder.h"
#include "payload/container.h"

namespace {

using fileio::Path;
using formwriter::Bytes;

constexpr const char* kUsage =
    "usage: mkform OUTPUT ENTRY0 ENTRY1 ENTRY2 ENTRY3\n"
    "       mkform OUTPUT --payload DIR\n"
    "       mkform --sample DIR [--game FILE]\n";

int BuildResource(const Path& output, const std::array<Bytes, 4>& entries) {
  fileio::WriteIfChanged(output, formwriter::BuildFormResource(entries));
  return 0;
}

int BuildFromFiles(const Path& output, const std::array<std::string, 4>& paths) {
  std::array<Bytes, 4> entries;
  for (std::size_t i = 0; i < paths.size(); ++i) entries[i] = fileio::Read(paths[i]);
  return BuildResource(output, entries);
}

int BuildFromFolder(const Path& output, const Path& dir) {
  try {
    return BuildResource(output, payloadfolder::ReadPayloadFolder(dir));
  } catch (...) {
    if (fileio::KindOf(output) != fileio::Kind::kDirectory) fileio::RemoveFile(output);
    Path temporary = output;
    fileio::RemoveFile(temporary += ".tmp");
    throw;
  }
}

int WriteSample(const Path& dir, const std::string& game) {
  Bytes game_entry;
  if (!game.empty()) {
    game_entry = fileio::Read(game);
    const std::size_t size = static_cast<std::size_t>(container::kBuiltEntrySizes[0]);
    if (game_entry.size() > size) {
      throw std::runtime_error(game + " has " + std::to_string(game_entry.size()) +
                               " bytes; entry 0 holds " + std::to_string(size));
    }
    game_entry.resize(size, 0);
  }
  for (int i = 0; i < container::kEntryCount; ++i) {
    const Path path = payloadfolder::EntryPath(dir, i);
    fileio::CreateDirectories(path.parent_path());
    const Bytes entry = (i == 0 && !game.empty()) ? game_entry : formwriter::SampleEntry(i);
    fileio::WriteIfChanged(path, entry);
  }
  return 0;
}

int Run(const std::vector<std::string>& args) {
  if (args.size() == 5 && args[0] != "--sample") {
    return BuildFromFiles(args[0], {args[1], args[2], args[3], args[4]});
  }
  if (args.size() == 3 && args[0] != "--sample" && args[1] == "--payload") {
    return BuildFromFolder(args[0], args[2]);
  }
  if (args.size() == 2 && args[0] == "--sample") return WriteSample(args[1], "");
  if (args.size() == 4 && args[0] == "--sample" && args[2] == "--game") {
    return WriteSample(args[1], args[3]);
  }
  std::cerr << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::cerr << "mkform: " << error.what() << "\n";
    return 1;
  }
}
