// Best bets for Solr's Query Elevation Component: each term's strongest
// article, written as the elevate.xml that the component reads from a core's
// conf/ directory.

#ifndef SRC_CHAINS_ELEVATE_H_
#define SRC_CHAINS_ELEVATE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chains/entry_scores.h"
#include "chains/progress.h"

namespace chains {

// What an id template names the article key by.
inline constexpr std::string_view kKeyPlaceholder = "{key}";

// Where the best bets go and how an article becomes a Solr document id;
// nothing is written when `file` is empty.
struct ElevateOptions {
  std::string file = {};
  // The least score of a best bet; when absent, the high band's.
  std::optional<double> min_score = std::nullopt;
  // Every "{key}" replaced by the article key gives its document id; empty
  // for the key itself.
  std::string id_template = {};
};

// The text of an elevate.xml and what it holds.
struct ElevateXml {
  std::string text;
  // Terms written, one best bet each.
  size_t terms = 0;
  // Terms left out because XML 1.0 cannot hold their text or their best
  // article's document id (a control character other than tab, line feed
  // and carriage return, U+FFFE, U+FFFF, or bytes that are not UTF-8).
  size_t skipped = 0;
};

// For each term of `entries`, in the order the terms first appear, the
// index of its entry with the highest score `which` among those scoring at
// least `min_score` (ties: the earlier entry); a term none of whose entries
// reaches `min_score` is left out.
std::vector<size_t> strongest_entries(const std::vector<ScoredEntry>& entries,
                                      ChainScore which, double min_score);

// `id_template` with every "{key}" replaced by `key` as it is; `key`
// itself when `id_template` is empty.
std::string document_id(std::string_view id_template, std::string_view key);

// The elevate.xml that puts each term's strongest article (see
// `strongest_entries`) first for the query of exactly that term.
ElevateXml elevate_xml(const std::vector<ScoredEntry>& entries,
                       ChainScore which, double min_score,
                       std::string_view id_template);

// Replaces `options.file` at once by the elevate.xml of `entries`, whose
// least score is `options.min_score` or else `high_score`; does nothing
// when `options.file` is empty. Tells `progress.summary` what it wrote and
// `progress.warning` how many terms it left out. Throws
// `std::runtime_error` when the file cannot be written.
void write_elevate_file(const ElevateOptions& options,
                        const std::vector<ScoredEntry>& entries,
                        ChainScore which, double high_score,
                        const Progress& progress);

}  // namespace chains

#endif  // SRC_CHAINS_ELEVATE_H_
