#include "chains/redirects.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/json_text.h"
#include "base/read_file.h"
#include "base/replace_file.h"
#include "base/same_file.h"
#include "chains/bands.h"
#include "chains/json_object.h"
#include "chains/settings.h"

namespace chains {
namespace {

std::vector<std::string> united(std::vector<std::string> a,
                                const std::vector<std::string>& b) {
  for (const std::string& t : b) {
    if (std::find(a.begin(), a.end(), t) == a.end()) a.push_back(t);
  }
  return a;
}

// What an answer says of a key: `settled` when it is final, and then where
// the key leads (to itself, to another key, or nowhere).
struct Verdict {
  bool settled = true;
  std::optional<std::string> target;
};

Verdict judge(const std::string& key, const http::Response& answer) {
  if (!answer.error.empty() || answer.status == 429 || answer.status >= 500) {
    return {false, std::nullopt};
  }
  if (answer.status <= 300 || answer.status >= 400) return {true, key};
  const std::string* location = answer.header("Location");
  const size_t p = location ? location->find("p=") : std::string::npos;
  if (p == std::string::npos) return {true, std::nullopt};
  return {true, location->substr(p)};
}

// The distinct keys of `bands` that `cache` lacks, in the order of the walk.
std::vector<std::string> unknown_keys(const Bands& bands,
                                      const RedirectCache& cache) {
  std::vector<std::string> keys;
  std::unordered_set<std::string> seen;
  for (const auto& [name, band] : bands) {
    for (const auto& [key, key_terms] : band) {
      if (!cache.find(key) && seen.insert(key).second) keys.push_back(key);
    }
  }
  return keys;
}

size_t key_count(const Bands& bands) {
  size_t total = 0;
  for (const auto& [name, band] : bands) total += band.size();
  return total;
}

// Counts a key that could not be checked, telling why for the first. The
// address is shown as sent, so a key cannot put control characters on the
// user's terminal.
void note_unchecked(const std::string& uri, const http::Response& answer,
                    UncheckedKeys* unchecked) {
  if (unchecked->count++ > 0) return;
  unchecked->first =
      http::mask_password(http::encode_unsafe_uri_chars(uri)) + ": " +
      (answer.error.empty() ? "status " + std::to_string(answer.status)
                            : answer.error);
}

// Asks the site about `keys` all at once and judges the answers; every key
// the cache settles counts as done for the progress callback.
std::unordered_map<std::string, Verdict> ask_site(
    const std::vector<std::string>& keys, size_t total,
    const HeadRequests& heads, const KeyPrefix& prefix,
    const KeyProgress& on_key, UncheckedKeys* unchecked) {
  const size_t cached = total - keys.size();
  if (keys.empty()) {
    if (on_key && total > 0) on_key(total, total);
    return {};
  }
  const std::string before = prefix();
  std::vector<std::string> uris;
  for (const std::string& key : keys) uris.push_back(before + key);
  http::AnswerProgress on_answer;
  if (on_key) on_answer = [&](size_t n) { on_key(cached + n, total); };
  const std::vector<http::Response> answers = heads(uris, on_answer);
  std::unordered_map<std::string, Verdict> verdicts;
  for (size_t i = 0; i < keys.size(); ++i) {
    const Verdict v = judge(keys[i], answers[i]);
    if (!v.settled) note_unchecked(uris[i], answers[i], unchecked);
    verdicts.emplace(keys[i], v);
  }
  return verdicts;
}

// Where each key leads: the cache's entry, else the site's settled answer,
// which is entered in the cache at once.
class KeyLookup {
 public:
  KeyLookup(RedirectCache* cache,
            std::unordered_map<std::string, Verdict> verdicts)
      : cache_(cache), verdicts_(std::move(verdicts)) {}

  Verdict target(const std::string& key) {
    if (const std::optional<std::string>* entry = cache_->find(key)) {
      return {true, *entry};
    }
    const Verdict& v = verdicts_.at(key);
    if (v.settled) cache_->set(key, v.target);
    return v;
  }

 private:
  RedirectCache* cache_;
  std::unordered_map<std::string, Verdict> verdicts_;
};

// The keys that stay, in the band's order, merged with the term lists moved
// to new keys, united where they meet. A key not settled stays as it is.
ConceptTermMap resolve_band(const ConceptTermMap& band, KeyLookup* lookup) {
  ConceptTermMap kept;
  ConceptTermMap moved;
  for (const auto& [key, key_terms] : band) {
    const Verdict v = lookup->target(key);
    if (!v.settled || v.target == key) {
      kept.set(key, key_terms);
    } else if (v.target) {
      moved[*v.target] = united(moved[*v.target], key_terms);
    }
  }
  return merge(kept, moved, united);
}

std::string cache_json(const RedirectCache& cache) {
  std::string out;
  base::append_json_object(
      cache,
      [](const std::optional<std::string>& value, std::string* o) {
        if (value) {
          base::append_json_string(*value, o);
        } else {
          o->append("null");
        }
      },
      &out);
  return out;
}

}  // namespace

RedirectCache read_redirect_cache(const std::string& path) {
  const std::optional<std::string> text =
      base::read_file_if_exists(path, "redirect cache");
  return text ? parse_redirect_cache(*text, path) : RedirectCache();
}

RedirectCache parse_redirect_cache(const std::string& text,
                                   const std::string& path) {
  RedirectCache cache;
  const nlohmann::ordered_json json =
      parse_json_object(text, path, "redirect cache");
  for (const auto& [key, value] : json.items()) {
    if (value.is_string()) {
      cache.set(key, value.get<std::string>());
    } else if (value.is_null()) {
      cache.set(key, std::nullopt);
    } else {
      throw std::runtime_error("redirect cache '" + path + "': the value of '" +
                               key + "' is neither text nor null");
    }
  }
  return cache;
}

void write_redirect_cache(const std::string& path, const RedirectCache& cache) {
  base::replace_file(path, cache_json(cache), "redirect cache");
}

KeyPrefix article_prefix(std::optional<std::string> prefix,
                         std::optional<std::string> documentationBaseUrl) {
  return [prefix = std::move(prefix), base = std::move(documentationBaseUrl)] {
    if (prefix) return *prefix;
    return require_documentation_base_url(
               base, "resolving redirects without a PREFIX") +
           "/halvane/v11/article?";
  };
}

HeadRequests site_heads(const http::Options& network, int jobs) {
  return [network, jobs](const std::vector<std::string>& uris,
                         const http::AnswerProgress& on_answer) {
    return http::head_all(uris, jobs, network, on_answer);
  };
}

Bands resolve_keys(const Bands& bands, RedirectCache* cache,
                   const HeadRequests& heads, const KeyPrefix& prefix,
                   const KeyProgress& on_key, UncheckedKeys* unchecked) {
  UncheckedKeys ignored;
  KeyLookup lookup(
      cache, ask_site(unknown_keys(bands, *cache), key_count(bands), heads,
                      prefix, on_key, unchecked ? unchecked : &ignored));
  Bands resolved;
  for (const auto& [name, band] : bands) {
    resolved.set(name, resolve_band(band, &lookup));
  }
  return resolved;
}

void resolve_redirects(const std::string& file,
                       const std::optional<std::string>& prefix,
                       const std::optional<std::string>& documentationBaseUrl,
                       const HeadRequests& heads, const Progress& progress) {
  // Both are rewritten at the end: one would replace the other.
  if (base::same_file(file, kRedirectsFile)) {
    throw std::runtime_error("mapping file '" + file +
                             "' is the redirect cache '" + kRedirectsFile +
                             "' of the working directory: keep the mapping "
                             "file elsewhere");
  }
  const Bands bands = read_mapping_file(file);
  RedirectCache cache = read_redirect_cache(kRedirectsFile);
  UncheckedKeys unchecked;
  const Bands resolved = resolve_keys(
      bands, &cache, heads, article_prefix(prefix, documentationBaseUrl),
      progress.keys, &unchecked);
  write_redirect_cache(kRedirectsFile, cache);
  write_mapping_file(file, resolved);
  if (unchecked.count > 0) {
    throw std::runtime_error(
        std::to_string(unchecked.count) +
        (unchecked.count == 1 ? " article key" : " article keys") +
        " could not be checked (first: " + unchecked.first +
        "); they stay as they were, nothing is cached for them, and the next "
        "run asks again");
  }
  if (progress.summary) {
    progress.summary("wrote " + file + " (" + describe_bands(resolved) + ")");
  }
}

}  // namespace chains
