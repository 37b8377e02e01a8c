// The mapping types of chain mining and their merge.

#ifndef SRC_CHAINS_MAPPINGS_H_
#define SRC_CHAINS_MAPPINGS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/ordered_map.h"

namespace chains {

using base::OrderedMap;

// Article key -> its distinct concept terms.
using ConceptTermMap = OrderedMap<std::vector<std::string>>;

// Band name -> the band.
using Bands = OrderedMap<ConceptTermMap>;

// A new mapping from `a` and `b`: first the keys found in only one of them
// (those of `a` in `a`'s order, then those of `b` in `b`'s order) with their
// value, then the keys found in both, in `a`'s order, with
// `combine(value in a, value in b)`. The inputs are not changed.
template <typename V, typename F>
OrderedMap<V> merge(const OrderedMap<V>& a, const OrderedMap<V>& b, F combine) {
  OrderedMap<V> out;
  for (const auto& [key, value] : a) {
    if (!b.contains(key)) out.set(key, value);
  }
  for (const auto& [key, value] : b) {
    if (!a.contains(key)) out.set(key, value);
  }
  for (const auto& [key, value] : a) {
    if (const V* other = b.find(key)) out.set(key, combine(value, *other));
  }
  return out;
}

}  // namespace chains

#endif  // SRC_CHAINS_MAPPINGS_H_
