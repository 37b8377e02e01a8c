#include "publish/es_sets.h"

#include <cstdint>
#include <unordered_set>

#include "base/json_text.h"

namespace publish {

// FNV-1a, 64 bits: fixed by its definition, so ids never change with the
// platform or the build.
std::string rule_id(std::string_view text) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001B3ull;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string id(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4)
    id[static_cast<size_t>(i)] = kDigits[h & 15];
  return id;
}

std::vector<std::string> es_set_bodies(const std::vector<SynonymRule>& rules,
                                       size_t max_rules, size_t* repeats) {
  std::vector<std::string> bodies;
  std::unordered_set<std::string_view> seen;
  std::string body;
  size_t in_body = 0;
  *repeats = 0;
  for (const SynonymRule& rule : rules) {
    if (!seen.insert(rule.text).second) {
      ++*repeats;
      continue;
    }
    body += in_body == 0 ? "{\"synonyms_set\":[" : ",";
    body += "{\"id\":\"" + rule_id(rule.text) + "\",\"synonyms\":";
    base::append_json_string(rule.text, &body);
    body += "}";
    if (++in_body == max_rules) {
      bodies.push_back(body + "]}");
      body.clear();
      in_body = 0;
    }
  }
  if (in_body > 0) bodies.push_back(body + "]}");
  return bodies;
}

}  // namespace publish
