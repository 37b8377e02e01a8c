// The result-page reader: any bytes as a page of events, walked by the chain
// pass, give counts or a clear error.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "chains/chain_search.h"
#include "search/json_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto answer = search::JsonAnswer::parse(
      body, std::make_shared<search::JsonParser>(), &error);
  if (!answer) return 0;
  std::ostringstream printed;
  search::Core core("http://127.0.0.1:1/unused", printed);
  chains::chainSearch chains(core);
  int64_t count = 0;
  try {
    chains.apply_page(*answer, nullptr, &count);
    chains.filterMappingsDual();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
