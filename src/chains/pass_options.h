// How the chain pass reads events and counts terms.

#ifndef SRC_CHAINS_PASS_OPTIONS_H_
#define SRC_CHAINS_PASS_OPTIONS_H_

#include <cstdint>
#include <optional>

#include "chains/deny_list.h"

namespace chains {

inline constexpr int64_t kDefaultMaxTermBytes = 1000;

// The defaults give the pass by start and rows, with chains that never
// expire and every completed chain counted.
struct PassOptions {
  // Read with Solr's cursorMark, sorted by time and then the core's unique
  // key, instead of by start and rows: every page costs the same however
  // deep, and events written during the pass are neither skipped nor read
  // twice.
  bool cursor = false;
  // A visitor whose previous event is more than this many milliseconds
  // before the current one starts afresh: no open chain, no last hit.
  std::optional<int64_t> session_gap_ms;
  // A term counts at most once per visitor (SSID) per article.
  bool count_visitors = false;
  // With `count_visitors`: also count, per article, the distinct visitors
  // whose chains ended there (the margin the association scores need), at
  // one more set lookup per completed chain. Without `count_visitors` each
  // article counts its chains anyway, at one addition a chain.
  bool count_article_visitors = false;
  // A search term longer than this many bytes, once normalised, is dropped:
  // the event counts as one without a term. Solr refuses a term beyond
  // 32,766 bytes, and no visitor types one of a thousand.
  int64_t max_term_bytes = kDefaultMaxTermBytes;
  // Entries removed from the counts once the pass has ended, before
  // banding: in no band, score table or elevate file.
  DenyList deny;
  // With a state kept between runs: each chain weighs 0.5^(age / this many
  // days) rather than 1, its age counted from its click to the run's end.
  std::optional<double> half_life_days;
};

}  // namespace chains

#endif  // SRC_CHAINS_PASS_OPTIONS_H_
