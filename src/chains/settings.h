// The one setting of chain mining.

#ifndef SRC_CHAINS_SETTINGS_H_
#define SRC_CHAINS_SETTINGS_H_

#include <optional>
#include <string>

namespace chains {

// The scheme and host of the documentation site (`documentationBaseUrl`),
// given to the tool as the environment variable DOCUMENTATION_BASE_URL.
// Returns it, or throws `std::runtime_error` saying how to set it when it is
// absent or empty; `purpose` tells what needs it.
const std::string& require_documentation_base_url(
    const std::optional<std::string>& documentationBaseUrl,
    const char* purpose);

}  // namespace chains

#endif  // SRC_CHAINS_SETTINGS_H_
