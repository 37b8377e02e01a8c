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

// The same, with the values moved out of `a` and `b` rather than copied.
template <typename V, typename F>
OrderedMap<V> merge(OrderedMap<V>&& a, OrderedMap<V>&& b, F combine) {
  // Where each key of `a` stands in `b`, and which keys of `b` are in `a`.
  std::vector<std::optional<size_t>> in_b(a.size());
  std::vector<bool> in_a(b.size());
  size_t i = 0;
  for (const auto& [key, value] : a) {
    in_b[i] = b.place(key);
    if (in_b[i]) in_a[*in_b[i]] = true;
    ++i;
  }
  std::vector<typename OrderedMap<V>::Entry> as = std::move(a).release();
  std::vector<typename OrderedMap<V>::Entry> bs = std::move(b).release();
  OrderedMap<V> out;
  for (i = 0; i < as.size(); ++i) {
    if (!in_b[i]) out.set(as[i].first, std::move(as[i].second));
  }
  for (i = 0; i < bs.size(); ++i) {
    if (!in_a[i]) out.set(bs[i].first, std::move(bs[i].second));
  }
  for (i = 0; i < as.size(); ++i) {
    if (in_b[i]) {
      out.set(as[i].first,
              combine(std::move(as[i].second), bs[*in_b[i]].second));
    }
  }
  return out;
}

}  // namespace chains

#endif  // SRC_CHAINS_MAPPINGS_H_
