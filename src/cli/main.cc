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
  // Progress is for a person at a terminal, never for pipes, files or CI.
  return cli::run(std::vector<std::string>(argv, argv + argc), env, std::cout,
                  std::cerr, ::isatty(STDERR_FILENO) == 1);
}
