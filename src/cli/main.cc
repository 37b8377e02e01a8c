#include <iostream>
#include <string>
#include <vector>

#include "cli/run.h"

int main(int argc, char** argv) {
  return cli::run(std::vector<std::string>(argv, argv + argc), std::cout,
                  std::cerr);
}
