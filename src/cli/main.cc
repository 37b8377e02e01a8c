#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/run.h"

int main(int argc, char** argv) {
  cli::Environment env;
  if (const char* url = std::getenv("DOCUMENTATION_BASE_URL"); url && *url) {
    env.documentation_base_url = url;
  }
  if (const char* netrc = std::getenv("NETRC"); netrc && *netrc) {
    env.netrc_file = netrc;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    env.netrc_file = std::string(home) + "/.netrc";
  }
  if (const char* dir = std::getenv("SEARCH_VOCAB_DATA"); dir && *dir) {
    env.data_dir = dir;
  }
  env.started = std::chrono::steady_clock::now();
  env.now_ms = std::chrono::round<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
  // Progress is for a person at a terminal, never for pipes, files or CI.
  const int status =
      cli::run(std::vector<std::string>(argv, argv + argc), env, std::cout,
               std::cerr, ::isatty(STDERR_FILENO) == 1);
  // What could not be printed is a failure too (a full disk, a closed pipe).
  std::cout.flush();
  if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::cerr << "search-vocab: error: cannot write to standard output\n";
    return status == 0 ? 1 : status;
  }
  return status;
}
