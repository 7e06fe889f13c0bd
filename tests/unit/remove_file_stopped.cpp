// Removes the file named on its command line, and is ended by TerminateProcess at its first
// call into kernel32 after the file has left its name: a removal cut short by a kill. Exit code 3
// when it was ended there, 0 when the file never left its name.
#include <windows.h>

#include <string>

#include "services/services.h"
#include "support/aside_probe.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string path = argv[1];
  const std::size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos) return 2;
  AsideProbe probe(path.substr(0, cut), path.substr(cut + 1),
                   [](const std::string&) { TerminateProcess(GetCurrentProcess(), 3); });
  RemoveFile(path);
  return 0;
}
