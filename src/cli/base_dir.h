// Where the program finds its resources.

#ifndef SRC_CLI_BASE_DIR_H_
#define SRC_CLI_BASE_DIR_H_

#include <filesystem>

namespace cli {

// The base directory for a program whose executable is `exe`: when `exe`
// lies in a "bin" directory whose sibling "share/search-vocab" is a
// directory, the program runs from its installed package and that directory
// is the base; otherwise (or when `exe` is empty) the base is ".".
std::filesystem::path base_dir_for(const std::filesystem::path& exe);

// `base_dir_for` the running executable; "." when its location is unknown.
std::filesystem::path base_dir();

}  // namespace cli

#endif  // SRC_CLI_BASE_DIR_H_
