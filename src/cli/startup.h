// What every run fixes before it looks at its command.

#ifndef SRC_CLI_STARTUP_H_
#define SRC_CLI_STARTUP_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// What the program reads from its environment and the clock, read once by
// `main`.
struct Environment {
  // DOCUMENTATION_BASE_URL: the documentation site's scheme and host;
  // absent when unset or empty.
  std::optional<std::string> documentation_base_url;
  // The netrc file: NETRC when set and not empty, else HOME's ".netrc";
  // absent when neither is set.
  std::optional<std::string> netrc_file;
  // The clock, in milliseconds since the Unix epoch: the "now" that a time
  // window ends at.
  int64_t now_ms = 0;
};

// What start-up fixed, handed to every command.
struct Startup {
  std::string language_dir;
  std::vector<std::string> stop;
  // DOCUMENTATION_BASE_URL, absent when unset.
  std::optional<std::string> documentation_base_url;
  // Where credentials for hosts without a password in their URL are looked
  // up; absent for none.
  std::optional<std::string> netrc_file;
};

// Fixes the base directory and the language data directory beneath it and
// loads the stop-word list from there. Throws `std::runtime_error` naming
// the list and where the language data was looked for when it cannot be
// read.
Startup start_up(const Environment& env);

}  // namespace cli

#endif  // SRC_CLI_STARTUP_H_
