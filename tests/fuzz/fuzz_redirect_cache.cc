// The redirect cache reader: any bytes give a cache or a clear error.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "chains/redirects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    chains::parse_redirect_cache(text, "redirects.json");
  } catch (const std::runtime_error&) {
  }
  return 0;
}
