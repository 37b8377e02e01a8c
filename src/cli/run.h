// Start-up and command dispatch.

#ifndef SRC_CLI_RUN_H_
#define SRC_CLI_RUN_H_

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace cli {

// What the program reads from its environment, read once by `main`.
struct Environment {
  // DOCUMENTATION_BASE_URL: the documentation site's scheme and host;
  // absent when unset or empty.
  std::optional<std::string> documentation_base_url;
};

// Runs the program: fixes the base directory and the language data directory
// beneath it, loads the stop-word list, then carries out the command named by
// `args[1]` with the arguments after it (`args[0]` is the program name).
// A word that names no command does nothing. Failures are reported on `err`
// as one diagnostic; with `show_progress` (for a person at a terminal) the
// stages of long work and a closing summary go there too. The commands'
// own messages go to standard output. Returns the exit status: 0 when the
// command returned or no command was named, 2 for a missing argument, 1 for
// any other failure.
int run(const std::vector<std::string>& args, const Environment& env,
        std::ostream& err, bool show_progress);

}  // namespace cli

#endif  // SRC_CLI_RUN_H_
