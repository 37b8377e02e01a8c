// Reading a command's options and arguments.

#ifndef SRC_CLI_COMMAND_LINE_H_
#define SRC_CLI_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "cli/command.h"

namespace cli {

// What a command's part of the command line says.
struct ParsedArgs {
  Invocation invocation;
  // -h or --help was given among the options: the command's help is asked
  // for, whatever else is wrong.
  bool help = false;
  // A usage error such as "missing argument HIGH", "unknown option '--x'"
  // or a value an option's check refuses; empty when there is none.
  std::string error;
};

// Reads `args`, the arguments after `command`'s word: its options, anywhere
// before "--", and its positional arguments ("-" and numbers such as "-1"
// are positional; after "--" everything is). Arguments beyond those the
// command takes are dropped, unless they look like options. The options
// given are read even when there is a usage error. Never throws for bad
// input; see `ParsedArgs::error`.
ParsedArgs parse_args(const Command& command,
                      const std::vector<std::string>& args);

}  // namespace cli

#endif  // SRC_CLI_COMMAND_LINE_H_
