// The starts the game program recorded in its launched.txt.
#pragma once

#include <string>
#include <vector>

struct Launch {
  std::string CommandLine;
  std::string Directory;
};

// The starts recorded in the file at `log_path` after up to `seconds`: the game runs on its own
// and may not have written yet. Returns early only once `expected` starts are there, at least
// one, or more than `expected`; a check that nothing starts waits the whole time.
std::vector<Launch> WaitForLaunches(const std::string& log_path, std::size_t expected,
                                    double seconds);
