#include <unistd.h>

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
  // Progress is for a person at a terminal, never for pipes, files or CI.
  return cli::run(std::vector<std::string>(argv, argv + argc), env, std::cout,
                  std::cerr, ::isatty(STDERR_FILENO) == 1);
}
