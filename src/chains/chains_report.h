// The report page of a create_search_chains run.

#ifndef SRC_CHAINS_CHAINS_REPORT_H_
#define SRC_CHAINS_CHAINS_REPORT_H_

#include <optional>
#include <string>

#include "chains/chain_search.h"
#include "chains/mappings.h"
#include "report/page.h"

namespace chains {

// What the page says of the run beside the pass itself.
struct ChainsFigures {
  // The core, its password masked.
  std::string url = {};
  std::string destination = {};
  // DEST as it was before the run, when there was one to read.
  std::optional<Bands> previous = {};
  // The state file a run went on from, if any: its counts add up
  // every run's, while the events are this run's only.
  std::string state_file = {};
};

// The page of a pass that has banded its counts (`pass.filteredMappings`):
// what it read and counted, the chains' lengths, the terms in the most
// chains, the articles most chains ended at, the most searched terms that
// never ended in a counted chain (with `pass.setup.tally_terms`), and the bands
// against the previous DEST.
report::Page chains_report(const chainSearch& pass, const ChainsFigures& f);

}  // namespace chains

#endif  // SRC_CHAINS_CHAINS_REPORT_H_
