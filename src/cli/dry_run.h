// What a dry run prints on standard output in place of the files it would
// have written.

#ifndef SRC_CLI_DRY_RUN_H_
#define SRC_CLI_DRY_RUN_H_

#include <ostream>
#include <string>

#include "chains/create_search_chains.h"
#include "chains/redirect_changes.h"
#include "phrases/buildphrase.h"

namespace cli {

// "would append 12 lines to SYN:", the first lines indented, "(7 more)",
// the same for the phrase list, then "would replace TABLE with 12 pairs"
// when `scores_file` is not empty.
void print_list_changes(const phrases::BuildResult& result,
                        const std::string& fsyn, const std::string& fphrase,
                        const std::string& scores_file, std::ostream& out);

// "would move 2 keys in FILE:" and each "  KEY -> NEW", "would drop 1 key
// of FILE:" and each key, "would add 3 entries to CACHE:" and each
// "  KEY -> VALUE" (null for none); a list that is empty is one line,
// "would move no key in FILE". Keys come from outside: shown safely.
void print_redirect_changes(const chains::RedirectChanges& changes,
                            const std::string& file,
                            const std::string& cache_file, std::ostream& out);

// "would write DEST:", then against the mapping file `dest` as it is
// (none, or one that is no mapping file, counts as empty bands) the lines
// and summary diff-mapping prints for it and the bands `planned` holds; or
// "would leave DEST as it was". Then "would replace TABLE with N rows" and
// "would replace ELEVATE with N best bets" for the files that are not
// empty.
void print_planned_outputs(const chains::PlannedOutputs& planned,
                           const std::string& dest,
                           const std::string& table_file,
                           const std::string& elevate_file, std::ostream& out);

}  // namespace cli

#endif  // SRC_CLI_DRY_RUN_H_
