// The program: help, start-up and command dispatch.

#ifndef SRC_CLI_RUN_H_
#define SRC_CLI_RUN_H_

#include <ostream>
#include <string>
#include <vector>

#include "cli/startup.h"

namespace cli {

// Runs the program with the command line `args` (`args[0]` is the program
// name). "--help", "-h", "help [COMMAND]", "COMMAND --help" and "--version"
// print to `out` and need no language data. Everything else first goes
// through start-up (the language data and its stop-word list), then carries
// out the command named by `args[1]` with the arguments after it.
// Failures are reported on `err` as one diagnostic, usage errors followed
// by the usage text; with `show_progress` (for a person at a terminal) or a
// command's --verbose the stages of long work and a closing summary go there
// too. The commands'
// own messages go to `out`, and their clock is `env.now_ms`. Returns the exit
// status: 0 when help was printed or the command returned; 2 when the command
// word is missing or unknown, an option is unknown or an argument is missing; 1
// for any other failure.
int run(const std::vector<std::string>& args, const Environment& env,
        std::ostream& out, std::ostream& err, bool show_progress);

}  // namespace cli

#endif  // SRC_CLI_RUN_H_
