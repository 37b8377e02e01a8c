#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/run.h"

int main(int argc, char** argv) {
  // Progress is for a person at a terminal, never for pipes, files or CI.
  return cli::run(std::vector<std::string>(argv, argv + argc), std::cerr,
                  ::isatty(STDERR_FILENO) == 1);
}
