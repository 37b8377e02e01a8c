// The program's name, which every message and usage text starts with.

#ifndef SRC_CLI_PROGRAM_H_
#define SRC_CLI_PROGRAM_H_

#include <string_view>

namespace cli {

inline constexpr std::string_view kProgram = "search-vocab";

}  // namespace cli

#endif  // SRC_CLI_PROGRAM_H_
