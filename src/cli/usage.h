// The usage and help texts.

#ifndef SRC_CLI_USAGE_H_
#define SRC_CLI_USAGE_H_

#include <ostream>
#include <span>
#include <string_view>

#include "cli/command.h"
#include "cli/program.h"

namespace cli {

// The usage text: every one of `commands` with its options and arguments,
// and the options that are not commands (help, version).
void print_usage(std::span<const Command> commands, std::ostream& out);

// `command`'s synopsis and where to find its help, for a usage error.
void print_command_usage(const Command& command, std::ostream& out);

// `command`'s help: its synopsis, what it does, its arguments and options.
void print_command_help(const Command& command, std::ostream& out);

}  // namespace cli

#endif  // SRC_CLI_USAGE_H_
