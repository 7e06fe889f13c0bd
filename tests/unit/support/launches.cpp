/*
 * Reads the game's launch log and polls it until enough starts appear or the time runs out.
 */
#include "support/launches.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace {

std::vector<Launch> ReadLaunches(const std::string& log_path) {
  std::vector<Launch> launches;
  std::ifstream in(log_path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // The log's lines end in "\r\n", so the carriage return left by getline is dropped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("cmdline=", 0) == 0) launches.push_back({line.substr(8), {}});
    // A cwd line belongs to the latest cmdline line; one before any cmdline is ignored.
    if (line.rfind("cwd=", 0) == 0 && !launches.empty()) launches.back().Directory = line.substr(4);
  }
  return launches;
}

}  // namespace

std::vector<Launch> WaitForLaunches(const std::string& log_path, std::size_t expected,
                                    double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    std::vector<Launch> launches = ReadLaunches(log_path);
    // With expected 0, one start is enough to return early.
    const bool enough = expected > 0 ? launches.size() >= expected : !launches.empty();
    if (enough || std::chrono::steady_clock::now() >= deadline) {
      return launches;
    }
    // The whole file is reread on every 50 ms poll.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}
