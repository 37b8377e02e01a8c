// The commands over mapping files from the analytics core:
// create_search_chains and diff-mapping, with their options, the rules
// their arguments follow and their handlers.

#ifndef SRC_CLI_CHAINS_COMMANDS_H_
#define SRC_CLI_CHAINS_COMMANDS_H_

#include "cli/command.h"

namespace cli {

// The command table's rows of create_search_chains and diff-mapping.
Command create_search_chains_command();
Command diff_mapping_command();

}  // namespace cli

#endif  // SRC_CLI_CHAINS_COMMANDS_H_
