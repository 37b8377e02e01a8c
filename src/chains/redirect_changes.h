// What a redirect resolution changes, told by a dry run instead of written.

#ifndef SRC_CHAINS_REDIRECT_CHANGES_H_
#define SRC_CHAINS_REDIRECT_CHANGES_H_

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chains/mappings.h"

namespace chains {

// Each list in the order the keys are first met in the bands (the cache
// entries in the order they are made).
struct RedirectChanges {
  // (key, new key): the key's terms move to the new key.
  std::vector<std::pair<std::string, std::string>> moved;
  // Keys that lead nowhere: they and their terms are gone.
  std::vector<std::string> dropped;
  // Entries added to the cache: a key and where it leads (null: nowhere).
  std::vector<std::pair<std::string, std::optional<std::string>>> cached;
};

// The distinct keys of `bands`, in the order first met.
std::vector<std::string> distinct_keys(const Bands& bands);

// What resolving `keys` (see distinct_keys) did, from the cache after it:
// a key's own entry says where it went, except that a key on one of
// `cycles` stays and a key without an entry (not checked) stays. The
// entries from place `old_size` on are the ones it added.
RedirectChanges redirect_changes(
    const std::vector<std::string>& keys,
    const OrderedMap<std::optional<std::string>>& cache, size_t old_size,
    const std::vector<std::vector<std::string>>& cycles);

}  // namespace chains

#endif  // SRC_CHAINS_REDIRECT_CHANGES_H_
