// The options of the commands that send requests: time-outs, the size bound
// of one answer, and how many requests go out at once.

#ifndef SRC_CLI_NETWORK_OPTIONS_H_
#define SRC_CLI_NETWORK_OPTIONS_H_

#include "cli/command.h"
#include "cli/startup.h"
#include "http/options.h"

namespace cli {

// The request options of a command: --connect-timeout, --stall-timeout and
// --max-page-bytes where given (checked already), the defaults otherwise,
// and the netrc file that start-up found.
http::Options network_options(const Invocation& args, const Startup& startup);

// --jobs where given, else `fallback`.
int jobs_option(const Invocation& args, int fallback);

}  // namespace cli

#endif  // SRC_CLI_NETWORK_OPTIONS_H_
