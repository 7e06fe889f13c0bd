// The arguments as UTF-16, as Windows has them: any name, whatever the ANSI code page.
#include "kit/kit.h"

int wmain(int argc, wchar_t** argv) {
  return kit::Run(std::vector<files::Path>(argv + 1, argv + argc));
}
