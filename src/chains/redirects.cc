#include "chains/redirects.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "base/json_text.h"
#include "base/read_file.h"
#include "base/replace_file.h"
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

// Looks keys up in the cache, asking the site about those it lacks, and
// counts them for the progress callback across all bands.
class KeyLookup {
 public:
  KeyLookup(RedirectCache* cache, const HeadRequest& head,
            const KeyPrefix& prefix, const KeyProgress& on_key, size_t total)
      : cache_(cache),
        head_(head),
        prefix_(prefix),
        on_key_(on_key),
        total_(total) {}

  // Where `key` leads: to itself, to another key, or nowhere.
  std::optional<std::string> target(const std::string& key) {
    const std::optional<std::string>* entry = cache_->find(key);
    std::optional<std::string> found = entry ? *entry : ask(key);
    if (!entry) cache_->set(key, found);
    if (on_key_) on_key_(++done_, total_);
    return found;
  }

 private:
  std::optional<std::string> ask(const std::string& key) {
    if (!prefix_text_) prefix_text_ = prefix_();
    const http::Response answer = head_(*prefix_text_ + key);
    if (!answer.error.empty()) return std::nullopt;
    if (answer.status <= 300 || answer.status >= 400) return key;
    const std::string* location = answer.header("Location");
    const size_t p = location ? location->find("p=") : std::string::npos;
    if (p == std::string::npos) return std::nullopt;
    return location->substr(p);
  }

  RedirectCache* cache_;
  const HeadRequest& head_;
  const KeyPrefix& prefix_;
  const KeyProgress& on_key_;
  size_t total_;
  size_t done_ = 0;
  std::optional<std::string> prefix_text_;
};

// The keys that stay, in the band's order, merged with the term lists moved
// to new keys, united where they meet.
ConceptTermMap resolve_band(const ConceptTermMap& band, KeyLookup* lookup) {
  ConceptTermMap kept;
  ConceptTermMap moved;
  for (const auto& [key, key_terms] : band) {
    const std::optional<std::string> target = lookup->target(key);
    if (target == key) {
      kept.set(key, key_terms);
    } else if (target) {
      moved[*target] = united(moved[*target], key_terms);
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

Bands resolve_keys(const Bands& bands, RedirectCache* cache,
                   const HeadRequest& head, const KeyPrefix& prefix,
                   const KeyProgress& on_key) {
  size_t total = 0;
  for (const auto& [name, band] : bands) total += band.size();
  KeyLookup lookup(cache, head, prefix, on_key, total);
  Bands resolved;
  for (const auto& [name, band] : bands) {
    resolved.set(name, resolve_band(band, &lookup));
  }
  return resolved;
}

void resolve_redirects(const std::string& file,
                       const std::optional<std::string>& prefix,
                       const std::optional<std::string>& documentationBaseUrl,
                       const Progress& progress) {
  const Bands bands = read_mapping_file(file);
  RedirectCache cache = read_redirect_cache(kRedirectsFile);
  const Bands resolved =
      resolve_keys(bands, &cache, http::head,
                   article_prefix(prefix, documentationBaseUrl), progress.keys);
  write_redirect_cache(kRedirectsFile, cache);
  write_mapping_file(file, resolved);
  if (progress.summary) {
    progress.summary("wrote " + file + " (" + describe_bands(resolved) + ")");
  }
}

}  // namespace chains
