#include "chains/redirects_report.h"

#include <algorithm>

#include "base/thousands.h"

namespace chains {
namespace {

using report::Chart;
using report::Section;
using report::Table;

std::string count(size_t n) { return base::group_thousands(n); }

Section keys_section(const KeyTally& t) {
  const std::pair<const char*, size_t> outcomes[] = {
      {"moved", t.moved},
      {"dropped", t.dropped},
      {"not found (404)", t.not_found},
      {"unchanged", t.unchanged},
      {"not checked", t.unchecked.count},
      {"in a redirect cycle", t.in_cycle}};
  Section s{.title = "Article keys",
            .facts = {{"keys", count(t.keys)}},
            .charts = {{.title = "What became of the keys"}}};
  for (const auto& [label, n] : outcomes) {
    s.facts.push_back({label, count(n)});
    s.charts[0].bars.push_back({.label = label, .value = double(n)});
  }
  s.facts.push_back({"answered from the cache", count(t.from_cache)});
  if (!t.unchecked.first.empty()) {
    s.note = "First key not checked: " + t.unchecked.first;
  }
  return s;
}

Table cycles_table(const KeyTally& t) {
  Table table{.title = "Redirect cycles (their keys stay)",
              .columns = {"keys, in the order they lead"},
              .total = t.cycles.size(),
              .empty_text = "no redirect cycle"};
  for (size_t i = 0; i < std::min(t.cycles.size(), report::kMaxRows); ++i) {
    std::string keys;
    for (const std::string& key : t.cycles[i]) {
      keys += (keys.empty() ? "" : " → ") + key;
    }
    table.rows.push_back({keys});
  }
  return table;
}

Table bands_table(const Bands& resolved) {
  Table table{.title = "Bands as written",
              .columns = {"band", "articles", "terms"},
              .total = resolved.size()};
  for (const auto& [name, band] : resolved) {
    size_t terms = 0;
    for (const auto& [article, list] : band) terms += list.size();
    table.rows.push_back({name, count(band.size()), count(terms)});
  }
  return table;
}

}  // namespace

report::Page redirects_report(const KeyTally& tally, const std::string& file,
                              const Bands& resolved) {
  report::Page page{.title = "resolve_redirects report",
                    .subtitle = "resolve_redirects " + file};
  page.sections.push_back(keys_section(tally));
  page.sections.push_back(
      {.title = "Cycles and bands",
       .tables = {cycles_table(tally), bands_table(resolved)}});
  return page;
}

}  // namespace chains
