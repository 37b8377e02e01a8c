// The options of the commands that send requests: time-outs, the size bound
// of one answer, and how many requests go out at once.

#ifndef SRC_CLI_NETWORK_OPTIONS_H_
#define SRC_CLI_NETWORK_OPTIONS_H_

#include <string_view>

#include "cli/command.h"
#include "cli/startup.h"
#include "http/options.h"

namespace cli {

// Checks of the options' values for `Option::check`: a whole number of
// seconds from 1 to a day, of bytes from 1 on, of jobs from 1 to 100.
std::string_view check_seconds(std::string_view value);
std::string_view check_bytes(std::string_view value);
std::string_view check_jobs(std::string_view value);

// The request options of a command: --connect-timeout, --stall-timeout and
// --max-page-bytes where given (checked already), the defaults otherwise,
// and the netrc file that start-up found.
http::Options network_options(const Invocation& args, const Startup& startup);

// --jobs where given, else `fallback`.
int jobs_option(const Invocation& args, int fallback);

}  // namespace cli

#endif  // SRC_CLI_NETWORK_OPTIONS_H_
