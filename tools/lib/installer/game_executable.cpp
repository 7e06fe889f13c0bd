/*
 * Checks entry 0 as a PE program. A file that pe::ReadProgram rejects raises an error that names
 * the file. A readable program for a machine other than i386 gives a warning line. The listing's
 * description turns the same rejection into text instead of raising.
 */
#include "installer/game_executable.h"

#include "pe/pe_program.h"
#include "toolerror/tool_error.h"

namespace installer {
namespace {

constexpr const char* kNotExecutable = "not a Windows executable: ";

}  // namespace

std::string CheckGameExecutable(std::span<const std::uint8_t> bytes, const files::Path& file) {
  pe::Headers headers;
  try {
    headers = pe::ReadProgram(bytes);
  } catch (const toolerror::Error& error) {
    throw toolerror::Error(files::Text(file), kNotExecutable + std::string(error.what()));
  }
  // An i386 program gives no warning; any other readable PE is still packed, with this line as the
  // warning.
  if (pe::RunsOnI386(headers)) return "";
  return files::Text(file) + ": is " + pe::DescribeProgram(headers) +
         ", not PE32 i386: packed all the same, but on a Windows that cannot run it the game will "
         "not start";
}

std::string DescribeGameExecutable(std::span<const std::uint8_t> bytes) {
  try {
    return pe::DescribeProgram(pe::ReadProgram(bytes));
  } catch (const toolerror::Error& error) {
    return kNotExecutable + std::string(error.what());
  }
}

}  // namespace installer
