// mkform: builds the stored main form with the payload container inside.
//
//   mkform OUTPUT ENTRY0 ENTRY1 ENTRY2 ENTRY3
//   mkform OUTPUT --payload DIR
//   mkform OUTPUT --stub
//   mkform --sample DIR [--game FILE]
//
// The sample payload is a folder laid out like the game, as a maintainer's payload is. --stub
// writes the form of a stub: a directory that carries no patch, for the kit to pack a payload
// into. The build's tool, not a verb of the kit: a maintainer never writes a form, only packs one.
//
// Outputs are written beside their final name and renamed into place, and only when their bytes
// change, so the build may run mkform every time without rebuilding what depends on it. A failed
// run leaves no output: from a payload folder not even an earlier one, which could be taken for
// the result of this run.
#include <array>
#include <iostream>
#include <string>
#include <vector>

#include "files/files.h"
#include "formwriter/form_writer.h"
#include "payload/container.h"
#include "payloadfolder/payload_folder.h"
#include "toolerror/tool_error.h"

namespace {

using files::Path;
using formwriter::Bytes;

constexpr const char* kUsage =
    "usage: mkform OUTPUT ENTRY0 ENTRY1 ENTRY2 ENTRY3\n"
    "       mkform OUTPUT --payload DIR\n"
    "       mkform OUTPUT --stub\n"
    "       mkform --sample DIR [--game FILE]\n";

int BuildResource(const Path& output, const formwriter::Entries& entries) {
  files::WriteIfChanged(output, formwriter::BuildFormResource(entries));
  return 0;
}

int BuildStub(const Path& output) {
  files::WriteIfChanged(output, formwriter::BuildStubFormResource());
  return 0;
}

int BuildFromFiles(const Path& output,
                   const std::array<std::string, container::kEntryCount>& paths) {
  formwriter::Entries entries;
  for (std::size_t i = 0; i < paths.size(); ++i) entries[i] = files::Read(paths[i]);
  return BuildResource(output, entries);
}

int BuildFromFolder(const Path& output, const Path& dir) {
  try {
    return BuildResource(output, payloadfolder::ReadPayloadFolder(dir));
  } catch (...) {
    if (files::KindOf(output) != files::Kind::kDirectory) files::RemoveFile(output);
    Path temporary = output;
    files::RemoveFile(temporary += ".tmp");
    throw;
  }
}

int WriteSample(const Path& dir, const std::string& game) {
  Bytes game_entry;
  if (!game.empty()) {
    game_entry = files::Read(game);
    const std::size_t size = static_cast<std::size_t>(container::kBuiltEntrySizes[0]);
    if (game_entry.size() > size) {
      throw toolerror::Error(game, "has " + std::to_string(game_entry.size()) +
                                       " bytes; entry 0 holds " + std::to_string(size));
    }
    game_entry.resize(size, 0);
  }
  for (int i = 0; i < container::kEntryCount; ++i) {
    const Path path = payloadfolder::EntryPath(dir, i);
    files::CreateDirectories(path.parent_path());
    const Bytes entry = (i == 0 && !game.empty()) ? game_entry : formwriter::SampleEntry(i);
    files::WriteIfChanged(path, entry);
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
  if (args.size() == 2 && args[0] != "--sample" && args[1] == "--stub") return BuildStub(args[0]);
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
