// The resolve_redirects command: its options, the rules its arguments
// follow and its handler.

#ifndef SRC_CLI_REDIRECTS_COMMAND_H_
#define SRC_CLI_REDIRECTS_COMMAND_H_

#include "cli/command.h"

namespace cli {

// The command table's row of resolve_redirects.
Command resolve_redirects_command();

}  // namespace cli

#endif  // SRC_CLI_REDIRECTS_COMMAND_H_
