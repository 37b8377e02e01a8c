#include "chains/redirects.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <unordered_set>

#include "base/read_file.h"
#include "base/replace_file.h"
#include "chains/chain_search.h"
#include "chains/json_writer.h"
#include "chains/progress.h"
#include "chains/settings.h"
#include "http/http.h"

namespace chains {
namespace {

using Json = nlohmann::ordered_json;

Json parse_object(const std::string& text, const std::string& path,
                  const char* what) {
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) {
    throw std::runtime_error(std::string(what) + " '" + path +
                             "' is not valid JSON");
  }
  if (!json.is_object()) {
    throw std::runtime_error(std::string(what) + " '" + path +
                             "' does not hold a JSON object");
  }
  return json;
}

std::vector<std::string> united(std::vector<std::string> a,
                                const std::vector<std::string>& b) {
  for (const std::string& t : b) {
    if (std::find(a.begin(), a.end(), t) == a.end()) a.push_back(t);
  }
  return a;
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
  const Json json = parse_object(text, path, "redirect cache");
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

Bands read_mapping_file(const std::string& path) {
  const std::optional<std::string> text =
      base::read_file_if_exists(path, "mapping file");
  if (!text) {
    throw std::runtime_error("cannot read mapping file '" + path +
                             "': No such file or directory");
  }
  const auto fault = [&](const std::string& why) {
    return std::runtime_error("mapping file '" + path + "': " + why);
  };
  Bands bands;
  const Json json = parse_object(*text, path, "mapping file");
  for (const auto& [name, band] : json.items()) {
    if (name != "conceptTermsLowFreq" && name != "conceptTermsHighFreq" &&
        name != "conceptTerms") {
      throw fault("unknown band '" + name + "'");
    }
    if (!band.is_object()) throw fault("band '" + name + "' is not an object");
    ConceptTermMap& map = bands[name];
    for (const auto& [article, terms] : band.items()) {
      if (!terms.is_array()) {
        throw fault("the terms of '" + article + "' are not a list");
      }
      std::vector<std::string>& list = map[article];
      for (const Json& term : terms) {
        if (!term.is_string()) {
          throw fault("a term of '" + article + "' is not text");
        }
        list.push_back(term.get<std::string>());
      }
    }
  }
  return bands;
}

void chainSearch::adjustKeys(std::optional<std::string> prefix) {
  RedirectCache cache = read_redirect_cache(redirectsFile);
  size_t total = 0;
  size_t checked = 0;
  for (const auto& [name, band] : filteredMappings) total += band.size();
  for (const auto& [name, band] : filteredMappings) {
    std::unordered_set<std::string> removed;
    ConceptTermMap moved;
    for (const auto& [key, key_terms] : band) {
      const std::optional<std::string>* entry = cache.find(key);
      if (entry == nullptr) {
        if (!prefix) {
          prefix = require_documentation_base_url(documentationBaseUrl,
                                                  "resolving redirects") +
                   "/halvane/v11/article?";
        }
        const http::Response answer = http::head(*prefix + key);
        std::optional<std::string> target = key;
        if (!answer.error.empty()) {
          target = std::nullopt;
        } else if (answer.status > 300 && answer.status < 400) {
          const std::string* location = answer.header("Location");
          const size_t p = location ? location->find("p=") : std::string::npos;
          target = p == std::string::npos
                       ? std::nullopt
                       : std::optional<std::string>(location->substr(p));
        }
        cache.set(key, target);
        entry = cache.find(key);
      }
      if (onKey) onKey(++checked, total);
      if (!*entry) {
        removed.insert(key);
      } else if (**entry != key) {
        removed.insert(key);
        moved[**entry] = united(moved[**entry], key_terms);
      }
    }
    ConceptTermMap kept;
    for (const auto& [key, key_terms] : band) {
      if (removed.count(key) == 0) kept.set(key, key_terms);
    }
    filteredMappings[name] = merge(kept, moved, united);
  }
  base::replace_file(redirectsFile, cache_json(cache), "redirect cache");
}

void resolve_redirects(const std::string& file,
                       const std::optional<std::string>& prefix,
                       const std::optional<std::string>& documentationBaseUrl,
                       const Progress& progress) {
  search::Core unused("");  // resolution sends no select request
  chainSearch chains(unused);
  chains.documentationBaseUrl = documentationBaseUrl;
  chains.onKey = progress.keys;
  chains.filteredMappings = read_mapping_file(file);
  chains.adjustKeys(prefix);
  chains.saveFilteredMappings(file);
  if (progress.summary) {
    progress.summary("wrote " + file + " (" +
                     describe_bands(chains.filteredMappings) + ")");
  }
}

}  // namespace chains
