/*
 * Hands the arguments after the program name to kit::Run, whose status becomes the exit code.
 */
#include "kit/kit.h"

int main(int argc, char** argv) {
  return kit::Run(std::vector<files::Path>(argv + 1, argv + argc));
}
