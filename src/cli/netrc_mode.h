// Whether a netrc file keeps its passwords to its owner.

#ifndef SRC_CLI_NETRC_MODE_H_
#define SRC_CLI_NETRC_MODE_H_

#include <optional>
#include <string>

namespace cli {

// The warning for the netrc file at `path` when its group or others may
// read it: "netrc '/path' is readable by others (mode 0644): chmod 600
// it". None when only its owner may, or when there is no such file.
std::optional<std::string> netrc_warning(const std::string& path);

}  // namespace cli

#endif  // SRC_CLI_NETRC_MODE_H_
