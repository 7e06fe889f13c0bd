// Program entry.
#include "shell/program.h"

// Passes only the arguments after the program's name, since argv[0] is skipped.
int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return ProgramMain(arguments);
}
