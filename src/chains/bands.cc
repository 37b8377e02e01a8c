// Banding of the counts and the mapping file.

#include "base/replace_file.h"
#include "chains/chain_search.h"
#include "chains/json_writer.h"
#include "chains/progress.h"

namespace chains {

void chainSearch::filterMappingsDual(int64_t LOW_THRESHOLD,
                                     int64_t HIGH_THRESHOLD) {
  ConceptTermMap low;
  ConceptTermMap high;
  for (const auto& entry : mappings) {
    const std::string& article = entry.first;
    entry.second.for_each([&](uint32_t term, int64_t c) {
      if (LOW_THRESHOLD <= c && c < HIGH_THRESHOLD) {
        low[article].push_back(terms.text(term));
      } else if (HIGH_THRESHOLD <= c) {
        high[article].push_back(terms.text(term));
      }
    });
  }
  filteredMappings = {};
  filteredMappings.set("conceptTermsLowFreq", std::move(low));
  filteredMappings.set("conceptTermsHighFreq", std::move(high));
}

void chainSearch::filterMappingsSingle(int64_t THRESHOLD) {
  ConceptTermMap band;
  for (const auto& entry : mappings) {
    const std::string& article = entry.first;
    entry.second.for_each([&](uint32_t term, int64_t c) {
      if (c >= THRESHOLD) band[article].push_back(terms.text(term));
    });
  }
  filteredMappings = {};
  filteredMappings.set("conceptTerms", std::move(band));
}

void chainSearch::saveFilteredMappings(const std::string& filename) const {
  base::replace_file(filename, bands_json(filteredMappings), "mapping file");
}

std::string describe_bands(const Bands& bands) {
  std::string out;
  for (const auto& [name, band] : bands) {
    size_t terms = 0;
    for (const auto& [article, list] : band) terms += list.size();
    if (!out.empty()) out += "; ";
    out += name + ": " + std::to_string(band.size()) + " articles, " +
           std::to_string(terms) + " terms";
  }
  return out.empty() ? "no bands" : out;
}

}  // namespace chains
