// The commands that take a synonym list to the search server: split-list,
// publish-synonyms and check-list, with their options, the rules their
// arguments follow and their handlers.

#ifndef SRC_CLI_LIST_COMMANDS_H_
#define SRC_CLI_LIST_COMMANDS_H_

#include "cli/command.h"

namespace cli {

// The command table's rows of split-list, publish-synonyms and check-list.
Command split_list_command();
Command publish_synonyms_command();
Command check_list_command();

}  // namespace cli

#endif  // SRC_CLI_LIST_COMMANDS_H_
