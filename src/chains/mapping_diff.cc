#include "chains/mapping_diff.h"

#include <string_view>
#include <utility>

namespace chains {

namespace {

constexpr std::string_view kSingleBand = "conceptTerms";

// Article key -> term -> the name of the first band that lists it there.
using TermBands = OrderedMap<OrderedMap<std::string>>;

TermBands term_bands(const Bands& bands) {
  TermBands out;
  for (const auto& [band, articles] : bands) {
    for (const auto& [article, terms] : articles) {
      OrderedMap<std::string>& of_article = out[article];
      for (const std::string& term : terms) {
        if (!of_article.contains(term)) of_article.set(term, band);
      }
    }
  }
  return out;
}

// The changes of one article from `before` to `after`; either may be empty.
ArticleChange diff_article(const std::string& article,
                           const OrderedMap<std::string>& before,
                           const OrderedMap<std::string>& after,
                           bool report_moves) {
  ArticleChange change{article, {}, {}, {}};
  for (const auto& [term, band] : after) {
    const std::string* was = before.find(term);
    if (was == nullptr) {
      change.added.emplace_back(band, term);
    } else if (report_moves && *was != band) {
      change.moved.push_back(TermMove{term, *was, band});
    }
  }
  for (const auto& [term, band] : before) {
    if (!after.contains(term)) change.removed.emplace_back(band, term);
  }
  return change;
}

void take(ArticleChange change, MappingDiff* diff) {
  if (change.added.empty() && change.removed.empty() && change.moved.empty()) {
    return;
  }
  diff->added += change.added.size();
  diff->removed += change.removed.size();
  diff->moved += change.moved.size();
  diff->articles.push_back(std::move(change));
}

}  // namespace

MappingDiff diff_mappings(const Bands& old_bands, const Bands& new_bands) {
  const bool report_moves =
      !old_bands.contains(kSingleBand) && !new_bands.contains(kSingleBand);
  const TermBands before = term_bands(old_bands);
  const TermBands after = term_bands(new_bands);
  const OrderedMap<std::string> none;
  MappingDiff diff;
  for (const auto& [article, terms] : after) {
    const OrderedMap<std::string>* was = before.find(article);
    take(diff_article(article, was ? *was : none, terms, report_moves), &diff);
  }
  for (const auto& [article, terms] : before) {
    if (!after.contains(article)) {
      take(diff_article(article, terms, none, report_moves), &diff);
    }
  }
  return diff;
}

}  // namespace chains
