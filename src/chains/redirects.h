// Redirect resolution of article keys: the redirect cache file, the
// rewriting of bands through it, and the resolve_redirects command.

#ifndef SRC_CHAINS_REDIRECTS_H_
#define SRC_CHAINS_REDIRECTS_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "chains/mappings.h"
#include "chains/progress.h"
#include "http/http.h"

namespace chains {

// The redirect cache file, in the working directory.
inline constexpr char kRedirectsFile[] = "redirects.json";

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

// Writes the cache to `path` as one line of JSON, each key with its text or
// null, replacing the whole file at once. Throws `std::runtime_error` on
// failure.
void write_redirect_cache(const std::string& path, const RedirectCache& cache);

// Sends one HEAD request to a URI without following redirects (`http::head`
// outside tests).
using HeadRequest = std::function<http::Response(const std::string& uri)>;

// Gives the address prefix of article keys. Called only once a key must be
// asked about, so that a run the cache answers whole needs no site.
using KeyPrefix = std::function<std::string()>;

// Told of the keys looked up so far and of the keys in all.
using KeyProgress = std::function<void(size_t done, size_t total)>;

// `prefix` when given, else `documentationBaseUrl` + "/halvane/v11/article?"
// (see require_documentation_base_url: throws when it is not set).
KeyPrefix article_prefix(std::optional<std::string> prefix,
                         std::optional<std::string> documentationBaseUrl);

// `bands` with every article key rewritten through the documentation site's
// redirects. A key `cache` does not hold is asked about with one `head`
// request to prefix + key: a status from 301 to 399 moves the key's terms to
// the key cut from the Location header at its first "p=" (united with any
// terms already there); any other status keeps the key; a failed request, a
// redirect without Location or a Location without "p=" drops the key. Every
// answer is entered in `*cache` at once, so a key is asked about once.
// `on_key`, if set, is told after every key.
Bands resolve_keys(const Bands& bands, RedirectCache* cache,
                   const HeadRequest& head, const KeyPrefix& prefix,
                   const KeyProgress& on_key = nullptr);

// The resolve_redirects command: rewrites the keys of the mapping file
// `file` through the redirects (asking at `prefix` + key, by default
// `documentationBaseUrl` + "/halvane/v11/article?"), with the cache file
// `kRedirectsFile`, and writes both files back.
void resolve_redirects(const std::string& file,
                       const std::optional<std::string>& prefix,
                       const std::optional<std::string>& documentationBaseUrl,
                       const Progress& progress = {});

}  // namespace chains

#endif  // SRC_CHAINS_REDIRECTS_H_
