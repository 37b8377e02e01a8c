// The score table of create_search_chains: the banded (article, term)
// entries with their counts and scores, as tab-separated text.

#ifndef SRC_CHAINS_SCORES_TABLE_H_
#define SRC_CHAINS_SCORES_TABLE_H_

#include <string>
#include <vector>

#include "chains/entry_scores.h"

namespace chains {

// A header row "article, term, k, n_t, n_a, N, expected, g2, npmi, lift,
// band" (tab-separated), then one row per entry in order. Numbers are the
// shortest text that reads back as the same value; in the article and the
// term a backslash, tab, line feed and carriage return are written "\\",
// "\t", "\n" and "\r", so that each entry stays one row of its columns.
std::string scores_table(const std::vector<ScoredEntry>& entries);

// Writes the table to `path`, replacing the whole file at once (see
// replace_file). Throws `std::runtime_error` on failure.
void write_scores_table(const std::string& path,
                        const std::vector<ScoredEntry>& entries);

// What the table is called in diagnostics.
inline constexpr char kScoreTable[] = "score table";

}  // namespace chains

#endif  // SRC_CHAINS_SCORES_TABLE_H_
