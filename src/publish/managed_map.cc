#include "publish/managed_map.h"

#include <string_view>
#include <unordered_set>
#include <utility>

#include "base/json_text.h"

namespace publish {
namespace {

// Room for "initArgs", "initializedOn" and "updatedSinceInit".
constexpr size_t kResourceFields = 512;

// Drops the repeats of each value list, keeping first places: a term that
// many rules share gets thousands of values, so they are not searched one
// by one as they come.
void drop_repeats(ManagedMap* map) {
  for (auto& [key, values] : *map) {
    std::unordered_set<std::string_view> seen;
    std::vector<std::string> kept;
    for (const std::string& value : values) {
      if (seen.insert(value).second) kept.push_back(value);
    }
    values = std::move(kept);
  }
}

}  // namespace

ManagedMap managed_map(const std::vector<SynonymRule>& rules) {
  ManagedMap map;
  for (const SynonymRule& rule : rules) {
    const std::vector<std::string>& to =
        rule.explicit_mapping() ? rule.right : rule.left;
    for (const std::string& term : rule.left) {
      std::vector<std::string>& values = map[term];
      values.insert(values.end(), to.begin(), to.end());
    }
  }
  drop_repeats(&map);
  return map;
}

void merge_into(const ManagedMap& from, ManagedMap* into) {
  for (const auto& [key, values] : from) {
    std::vector<std::string>& to = (*into)[key];
    to.insert(to.end(), values.begin(), values.end());
  }
  drop_repeats(into);
}

std::string compact_json(const ManagedMap& map) {
  constexpr base::JsonSpacing kCompact = base::JsonSpacing::kCompact;
  std::string out;
  base::JsonObjectWriter o(&out, kCompact);
  for (const auto& [key, values] : map) {
    base::append_json_string_array(values, o.member(key), kCompact);
  }
  o.close();
  return out;
}

size_t stored_size_estimate(size_t compact_bytes) {
  return compact_bytes + compact_bytes / 5 + kResourceFields;
}

}  // namespace publish
