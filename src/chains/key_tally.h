// What became of the article keys of one redirect resolution.

#ifndef SRC_CHAINS_KEY_TALLY_H_
#define SRC_CHAINS_KEY_TALLY_H_

#include <cstddef>
#include <string>
#include <vector>

namespace chains {

// The keys whose check got no answer that settles them: no HTTP answer at
// all (refused, reset, timed out, no such host), status 429 or 5xx, or a
// redirect whose Location names no usable article key.
struct UncheckedKeys {
  size_t count = 0;
  // The first of them: the address asked, as sent (password masked), and
  // what came back.
  std::string first;
  // Why later keys were not asked at all (the run's deadline, or a site
  // that stopped answering); empty when every key was asked.
  std::string stopped;
};

// Each distinct key of the bands counts once, however many bands hold it,
// in exactly one of moved, dropped, not_found, unchanged, unchecked and
// in_cycle.
struct KeyTally {
  size_t keys = 0;
  // Its terms went to another key.
  size_t moved = 0;
  // It leads nowhere (a redirect without a Location, or one without "p=",
  // or null in the cache): the key and its terms are gone.
  size_t dropped = 0;
  // Asked in this run, the site answered 404; the key stays.
  size_t not_found = 0;
  // Any other answer, or the cache holds the key under itself; it stays.
  size_t unchanged = 0;
  UncheckedKeys unchecked;
  // It leads back to itself through other keys; it stays.
  size_t in_cycle = 0;
  // Each cycle met, its keys in the order they lead to one another.
  std::vector<std::vector<std::string>> cycles;
  // Settled by the cache without a request; the others were asked.
  size_t from_cache = 0;
  // The address of the first key asked, as sent (password masked).
  std::string first_asked;
};

// "51 keys: 12 moved, 2 dropped, 10 not found (404), 26 unchanged, 1 not
// checked; 38 answered from the cache", and ", 2 in a redirect cycle" after
// "not checked" when there are such keys.
std::string key_summary(const KeyTally& tally);

}  // namespace chains

#endif  // SRC_CHAINS_KEY_TALLY_H_
