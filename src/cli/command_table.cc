#include "cli/command_table.h"

#include "cli/buildphrase_command.h"
#include "cli/chains_commands.h"
#include "cli/list_commands.h"
#include "cli/redirects_command.h"

namespace cli {

// One row per command, each from the file that owns its options, rules and
// handler. Built on first use: the rows copy option rows that other files
// define.
std::span<const Command> commands() {
  static const Command kCommands[] = {
      buildphrase_command(),       create_search_chains_command(),
      resolve_redirects_command(), split_list_command(),
      publish_synonyms_command(),  check_list_command(),
      diff_mapping_command(),
  };
  return kCommands;
}

const Command* find_command(std::string_view word) {
  for (const Command& c : commands()) {
    if (c.word == word) return &c;
  }
  return nullptr;
}

}  // namespace cli
