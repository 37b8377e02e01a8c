// What a command is: its word, what it takes on the command line, and the
// function that carries it out.

#ifndef SRC_CLI_COMMAND_H_
#define SRC_CLI_COMMAND_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/progress_printer.h"
#include "cli/startup.h"

namespace cli {

// A positional argument: its name in the usage text and what it is.
struct Param {
  std::string_view name;
  std::string_view help;
};

// An option, given after the command word and before the positional
// arguments: `name` is its long form ("--min-count"), `short_name` an
// optional one-letter alias ("-n"). An empty `value_name` makes it a flag
// that takes no value. `check`, if set, tells why a value is refused (""
// when it is taken); a refused value is a usage error.
struct Option {
  std::string_view name;
  std::string_view value_name = {};
  std::string_view help = {};
  std::string_view short_name = {};
  // Checks a value (see option_values.h): empty when it is fine, else what a
  // value must be ("a whole number of 0 or more"), which makes it a usage
  // error.
  std::string_view (*check)(std::string_view value) = nullptr;
};

// A command's arguments as given on the command line.
struct Invocation {
  // The positional arguments the command takes, in order: every required
  // one, then the optional ones given. Further arguments are dropped.
  std::vector<std::string> params;
  // The options given, by `Option::name`, each with its last value ("" for
  // a flag).
  std::map<std::string_view, std::string> options;
};

// One row of the command table.
struct Command {
  std::string_view word;
  std::string_view summary = {};
  std::vector<Param> params = {};
  std::vector<Param> optional_params = {};
  std::vector<Option> options = {};
  // Carries the command out; `progress` is null unless progress is to be
  // shown. Throws on failure.
  void (*handler)(const Invocation& args, const Startup& startup,
                  ProgressPrinter* progress) = nullptr;
};

}  // namespace cli

#endif  // SRC_CLI_COMMAND_H_
