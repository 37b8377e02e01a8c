// The mapping file's JSON text: pure ASCII out, and read back it gives the
// input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "base/utf8.h"
#include "chains/bands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  chains::Bands bands;
  bands["band"].set(input, {input, "x"});
  const std::string out = chains::bands_json(bands);
  for (unsigned char c : out) {
    if (c < 0x20 || c > 0x7E) std::abort();
  }
  const auto back = nlohmann::ordered_json::parse(out);
  if (base::find_invalid_utf8(input) == std::string::npos) {
    if (back["band"].begin().key() != input) std::abort();
    if (back["band"][input][0].get<std::string>() != input) std::abort();
  }
  return 0;
}
