// Settings read from the environment.

#ifndef SRC_CHAINS_SETTINGS_H_
#define SRC_CHAINS_SETTINGS_H_

#include <string>

namespace chains {

// The scheme and host of the documentation site, from the environment
// variable DOCUMENTATION_BASE_URL. Throws `std::runtime_error` saying how to
// set it when it is unset or empty; `purpose` tells what needs it.
std::string documentation_base_url(const char* purpose);

}  // namespace chains

#endif  // SRC_CHAINS_SETTINGS_H_
