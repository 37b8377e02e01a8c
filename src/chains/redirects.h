// Redirect resolution of article keys: the redirect cache file, the
// rewriting of bands through it, and the resolve_redirects command.

#ifndef SRC_CHAINS_REDIRECTS_H_
#define SRC_CHAINS_REDIRECTS_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chains/key_tally.h"
#include "chains/mappings.h"
#include "chains/progress.h"
#include "chains/redirect_changes.h"
#include "http/head_all.h"
#include "http/http.h"
#include "http/options.h"

namespace chains {

// The redirect cache file, in the working directory.
inline constexpr char kRedirectsFile[] = "redirects.json";

// What follows `documentationBaseUrl` in the default address prefix.
inline constexpr char kArticlePath[] = "/halvane/v11/article?";

// A run that asked about at least this many keys, every one answered 404,
// asked at a wrong prefix rather than about gone articles.
inline constexpr size_t kAllNotFoundLeast = 5;

// Article key -> the key it redirects to (itself when it does not move),
// or null when it cannot be resolved.
using RedirectCache = OrderedMap<std::optional<std::string>>;

// The entries of a cache file whose value is text but neither the key
// itself nor an article key (see is_article_key): how many, and the first
// as "'KEY' -> 'VALUE'", shown safely.
struct LeftOutEntries {
  size_t count = 0;
  std::string first;
};

// Reads the cache at `path`; a missing file is an empty cache. Throws
// `std::runtime_error` naming the file when it cannot be read, is not JSON,
// is not an object, or holds a value that is neither text nor null. An
// entry whose text is no article key is left out, so that its key is asked
// about again, and counted in `*left_out` if given.
RedirectCache read_redirect_cache(const std::string& path,
                                  LeftOutEntries* left_out = nullptr);

// The cache in `text`, read from `path` (named in errors); as above.
RedirectCache parse_redirect_cache(const std::string& text,
                                   const std::string& path,
                                   LeftOutEntries* left_out = nullptr);

// Writes the cache to `path` as one line of JSON, each key with its text or
// null, replacing the whole file at once. Throws `std::runtime_error` on
// failure.
void write_redirect_cache(const std::string& path, const RedirectCache& cache);

// Sends one HEAD request to each URI, without following redirects, and
// gives the answers in the order of `uris`; `on_answer`, if set, is told
// after each answer how many have come back (`site_heads` outside tests).
using HeadRequests = std::function<std::vector<http::Response>(
    const std::vector<std::string>& uris,
    const http::AnswerProgress& on_answer)>;

// Up to `jobs` HEAD requests at a time to the documentation site, bound by
// `network`, through `http::head_all` (an answer 429 or 503 with
// Retry-After is asked for again as it allows).
HeadRequests site_heads(const http::Options& network, int jobs);

// How many requests `resolve_redirects` has in flight by default.
inline constexpr int kDefaultJobs = 8;

// Gives the address prefix of article keys. Called only once a key must be
// asked about, so that a run the cache answers whole needs no site.
using KeyPrefix = std::function<std::string()>;

// Told of the keys looked up so far and of the keys in all.
using KeyProgress = std::function<void(size_t done, size_t total)>;

// `prefix` when given, as it is; else `documentationBaseUrl` and
// `kArticlePath` joined by one slash, however many the setting ends in (see
// require_documentation_base_url: throws when it is not set).
KeyPrefix article_prefix(std::optional<std::string> prefix,
                         std::optional<std::string> documentationBaseUrl);

// `bands` with every article key rewritten through the documentation site's
// redirects. Each distinct key `cache` does not hold is asked about with one
// HEAD request to prefix + key, all of them through one call of `heads`;
// the answers are then applied in the order of the bands and their keys, so
// the result and the cache are the same however the requests overlapped.
// A status from 301 to 399 moves the key's terms to the key cut from the
// Location header at its first "p=" (united with any terms already there);
// a redirect without Location or a Location without "p=" drops the key; a
// status 429 or 5xx, no HTTP answer, or a Location whose key is no article
// key (see is_article_key) keeps the key as it is and enters nothing in the
// cache; any other status keeps the key. Every other answer is entered in
// `*cache`, so a key is asked about once. Keys that lead back to themselves
// through the cache and the answers (A -> B -> A) stay as they are, the
// fresh answers among them uncached; the cycles are given in the tally.
// Moving goes one step: a key moved to B is not moved on from B. `*tally`, if
// given, is set to what became of the distinct keys. `on_key`, if set, is told
// of the keys settled so far (by the cache or by an answer) out of all the
// bands' keys. The term lists are moved out of `bands` into the result.
Bands resolve_keys(Bands bands, RedirectCache* cache, const HeadRequests& heads,
                   const KeyPrefix& prefix, const KeyProgress& on_key = nullptr,
                   KeyTally* tally = nullptr);

// Told, in a dry run, what would have changed (see `resolve_redirects`).
using DryRunFn = std::function<void(const RedirectChanges&)>;

// How a `resolve_redirects` run goes besides its files and where it asks;
// the default sends `kDefaultJobs` requests at a time with the default
// `http::Options`, tells nothing and writes both files and no report.
struct RedirectRun {
  // The HEAD requests to the documentation site.
  HeadRequests heads = site_heads(http::Options(), kDefaultJobs);
  Progress progress = {};
  // When set, a dry run, told what would have changed.
  DryRunFn dry_run = nullptr;
  // When not empty, the run's report page replaces this file.
  std::string report_file = {};
};

// The resolve_redirects command: rewrites the keys of the mapping file
// `file` through the redirects (asking at `prefix` + key, by default
// `documentationBaseUrl` + `kArticlePath`, through `run.heads`), with the
// cache file `cache_file`, and writes both files back; then tells
// `run.progress.outcome` the `key_summary`. `file` and `cache_file` must be
// two files (see `base::files_apart_error`). Throws `std::runtime_error`:
// before any request when the cache cannot be written; without writing
// either file when every key asked, at least
// `kAllNotFoundLeast` of them, answered 404; and after both files are
// written (and the summary told) when keys could not be checked, saying how
// many. Cache entries left out and redirect cycles are told to
// `run.progress.warning`. With `run.dry_run` set, neither file is written
// (both are checked to be replaceable before any request): `run.dry_run` is
// told what would have changed where they would have been written, and the
// run fails as it would have; no report is written either. Otherwise, with
// a `run.report_file`, checked before any request as the cache is, the
// run's report page (see `redirects_report`) replaces it once both files
// are written.
void resolve_redirects(
    const std::string& file, const std::string& cache_file,
    const std::optional<std::string>& prefix = std::nullopt,
    const std::optional<std::string>& documentationBaseUrl = std::nullopt,
    const RedirectRun& run = {});

}  // namespace chains

#endif  // SRC_CHAINS_REDIRECTS_H_
