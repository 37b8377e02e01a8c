#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace cli {
namespace {

// A command with every kind of argument, options among them.
const Command kSample = {
    .word = "sample",
    .params = {{"FIRST", ""}, {"SECOND", ""}},
    .optional_params = {{"THIRD", ""}},
    .options = {{.name = "--min-count", .value_name = "N"},
                {.name = "--jobs", .value_name = "N", .short_name = "-j"},
                {.name = "--cursor"},
                {.name = "--level",
                 .value_name = "L",
                 .check = [](std::string_view value) -> std::string_view {
                   return value == "low" || value == "high" ? ""
                                                            : "low or high";
                 }}},
};

// The outcome as one line: "help", "error: ...", or the parameters and
// options ("a|b [--jobs=2]").
std::string outcome(const std::vector<std::string>& args) {
  const ParsedArgs parsed = parse_args(kSample, args);
  if (parsed.help) return "help";
  if (!parsed.error.empty()) return "error: " + parsed.error;
  std::string text;
  for (const std::string& p : parsed.invocation.params) text += p + "|";
  text.pop_back();
  for (const auto& [name, value] : parsed.invocation.options) {
    text += " [" + std::string(name) + "=" + value + "]";
  }
  return text;
}

TEST(ParseArgs, KeepsPositionalArgumentsAsGiven) {
  const struct {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"a", "b"}, "a|b"},
      {{"a", "b", "c"}, "a|b|c"},
      {{"a", "b", "c", "d", "e"}, "a|b|c"},
      {{"-1", "-2", "-30"}, "-1|-2|-30"},
      {{"", "", ""}, "||"},
      {{"[x,y]", "{}", "a=b"}, "[x,y]|{}|a=b"},
      {{"a", "b", "-", "--"}, "a|b|-"},
      {{"--", "--jobs", "-h"}, "--jobs|-h"},
      {{"--", "-x", "b", "--"}, "-x|b|--"},
      {{"héllo wörld", "b"}, "héllo wörld|b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(c.expected, outcome(c.args));
  }
}

TEST(ParseArgs, ReadsOptionsBeforeThePositionalArguments) {
  const struct {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"--min-count", "3", "a", "b"}, "a|b [--min-count=3]"},
      {{"--min-count=3", "a", "b"}, "a|b [--min-count=3]"},
      {{"--min-count", "-1", "a", "b"}, "a|b [--min-count=-1]"},
      {{"--min-count", "3", "--min-count", "4", "a", "b"},
       "a|b [--min-count=4]"},
      {{"-j", "2", "a", "b"}, "a|b [--jobs=2]"},
      {{"-j2", "--jobs", "5", "a", "b"}, "a|b [--jobs=5]"},
      {{"--cursor", "a", "b"}, "a|b [--cursor=]"},
      {{"--cursor=false", "a", "b"}, "a|b"},
      {{"--cursor", "--jobs", "1", "--", "a", "b"},
       "a|b [--cursor=] [--jobs=1]"},
      // After the first positional argument, everything is positional.
      {{"a", "--jobs", "2"}, "a|--jobs|2"},
      {{"a", "b", "c", "--cursor"}, "a|b|c"},
      {{"--level", "low", "a", "b"}, "a|b [--level=low]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(c.expected, outcome(c.args));
  }
}

TEST(ParseArgs, ReportsUsageErrorsAndAnswersHelpFirst) {
  const struct {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{}, "error: missing argument FIRST"},
      {{"a"}, "error: missing argument SECOND"},
      {{"--", "a"}, "error: missing argument SECOND"},
      {{"--jobs", "2", "a"}, "error: missing argument SECOND"},
      {{"--bogus", "a", "b"}, "error: unknown option '--bogus'"},
      {{"-x", "a", "b"}, "error: unknown option '-x'"},
      {{"--jobs"}, "error: --jobs: 1 required N missing"},
      {{"--level", "mid", "a", "b"},
       "error: --level takes low or high, not 'mid'"},
      // A refused value may have taken an argument's place: it comes first.
      {{"--level", "mid", "a"}, "error: --level takes low or high, not 'mid'"},
      {{"--level", "mid", "--help"}, "help"},
      {{"--help"}, "help"},
      {{"-h", "a", "b"}, "help"},
      {{"--bogus", "--help"}, "help"},
      {{"--jobs", "2", "-h"}, "help"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(c.expected, outcome(c.args));
  }
}

}  // namespace
}  // namespace cli
