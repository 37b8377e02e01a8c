// The redirect cache file and the resolve_redirects command.

#ifndef SRC_CHAINS_REDIRECTS_H_
#define SRC_CHAINS_REDIRECTS_H_

#include <optional>
#include <string>
#include <vector>

#include "chains/mappings.h"
#include "chains/progress.h"

namespace chains {

// Article key -> the key it redirects to (itself when it does not move),
// or null when it cannot be resolved.
using RedirectCache = OrderedMap<std::optional<std::string>>;

// Reads the cache at `path`; a missing file is an empty cache. Throws
// `std::runtime_error` naming the file when it cannot be read, is not JSON,
// is not an object, or holds a value that is neither text nor null.
RedirectCache read_redirect_cache(const std::string& path);

// The cache in `text`, read from `path` (named in errors); as above.
RedirectCache parse_redirect_cache(const std::string& text,
                                   const std::string& path);

// Reads a mapping file written by create_search_chains: an object of bands
// ("conceptTermsLowFreq" and "conceptTermsHighFreq", or "conceptTerms"),
// each an object from article key to a list of terms. Throws
// `std::runtime_error` naming the file and the fault otherwise.
Bands read_mapping_file(const std::string& path);

// The resolve_redirects command: rewrites the keys of the mapping file
// `file` through the redirects (asking at `prefix` + key, by default
// `documentationBaseUrl` + "/halvane/v11/article?") and writes it back.
void resolve_redirects(const std::string& file,
                       const std::optional<std::string>& prefix,
                       const std::optional<std::string>& documentationBaseUrl,
                       const Progress& progress = {});

}  // namespace chains

#endif  // SRC_CHAINS_REDIRECTS_H_
