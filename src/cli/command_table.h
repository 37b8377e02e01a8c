// The commands the program knows.

#ifndef SRC_CLI_COMMAND_TABLE_H_
#define SRC_CLI_COMMAND_TABLE_H_

#include <span>
#include <string_view>

#include "cli/command.h"

namespace cli {

// Every command, in the order they are looked up and listed.
std::span<const Command> commands();

// The command whose word is `word`, compared whole and case-sensitively;
// null when there is none.
const Command* find_command(std::string_view word);

}  // namespace cli

#endif  // SRC_CLI_COMMAND_TABLE_H_
