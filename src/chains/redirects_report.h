// The report page of a resolve_redirects run.

#ifndef SRC_CHAINS_REDIRECTS_REPORT_H_
#define SRC_CHAINS_REDIRECTS_REPORT_H_

#include <string>

#include "chains/key_tally.h"
#include "chains/mappings.h"
#include "report/page.h"

namespace chains {

// The page: what became of the keys of `file` (moved, dropped, not found,
// unchanged, not checked, in a cycle), the cycles met, and the bands as
// they were written.
report::Page redirects_report(const KeyTally& tally, const std::string& file,
                              const Bands& resolved);

}  // namespace chains

#endif  // SRC_CHAINS_REDIRECTS_REPORT_H_
