// The buildphrase command: its options, the rules its arguments follow and
// its handler.

#ifndef SRC_CLI_BUILDPHRASE_COMMAND_H_
#define SRC_CLI_BUILDPHRASE_COMMAND_H_

#include <string_view>

#include "cli/command.h"

namespace cli {

// The command's word, which other commands' messages name it by.
inline constexpr std::string_view kBuildphraseWord = "buildphrase";

// The command table's row of buildphrase.
Command buildphrase_command();

// buildphrase's option that keeps only the best pairs: the remedy other
// commands name for a list too large.
extern const Option kTop;

}  // namespace cli

#endif  // SRC_CLI_BUILDPHRASE_COMMAND_H_
