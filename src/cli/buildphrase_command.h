// The buildphrase command: its options, the rules its arguments follow and
// its handler.

#ifndef SRC_CLI_BUILDPHRASE_COMMAND_H_
#define SRC_CLI_BUILDPHRASE_COMMAND_H_

#include "cli/command.h"

namespace cli {

// The command table's row of buildphrase.
Command buildphrase_command();

}  // namespace cli

#endif  // SRC_CLI_BUILDPHRASE_COMMAND_H_
