#include "chains/settings.h"

#include <cstdlib>
#include <stdexcept>

namespace chains {

std::string documentation_base_url(const char* purpose) {
  const char* value = std::getenv("DOCUMENTATION_BASE_URL");
  if (value == nullptr || *value == '\0') {
    throw std::runtime_error(
        std::string("DOCUMENTATION_BASE_URL is not set; ") + purpose +
        " needs it: set it to the scheme and host of the documentation "
        "site, e.g. DOCUMENTATION_BASE_URL=https://docs.example.com");
  }
  return value;
}

}  // namespace chains
