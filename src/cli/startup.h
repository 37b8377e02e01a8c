// What every run fixes before it looks at its command.

#ifndef SRC_CLI_STARTUP_H_
#define SRC_CLI_STARTUP_H_

#include <chrono>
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
  // The steady clock when the run began, which a run's deadline counts
  // from.
  std::chrono::steady_clock::time_point started{};
  // SEARCH_VOCAB_DATA: the language data directory; absent when unset or
  // empty.
  std::optional<std::string> data_dir;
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

// Fixes the language data directory and loads the stop-word list from
// there. The directory is `data_dir` (--data-dir) when not empty, else
// `env.data_dir`, else the one beneath the base directory. Throws
// `std::runtime_error` naming the list, where the language data was looked
// for and both ways to name its directory when the list cannot be read.
Startup start_up(const Environment& env, const std::string& data_dir);

}  // namespace cli

#endif  // SRC_CLI_STARTUP_H_
