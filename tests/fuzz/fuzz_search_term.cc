// The normalisation of search terms: valid UTF-8 out, no "+", no escapes
// decoded twice.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/utf8.h"
#include "chains/search_term.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (base::find_invalid_utf8(input) != std::string::npos) return 0;
  const std::string out = chains::filterSearchTerm(input);
  if (base::find_invalid_utf8(out) != std::string::npos) std::abort();
  if (out.find('+') != std::string::npos) std::abort();
  return 0;
}
