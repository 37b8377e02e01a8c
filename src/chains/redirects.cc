#include "chains/redirects.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/json_text.h"
#include "base/read_file.h"
#include "base/replace_file.h"
#include "base/thousands.h"
#include "chains/article_key.h"
#include "chains/bands.h"
#include "chains/json_object.h"
#include "chains/redirects_report.h"
#include "chains/settings.h"
#include "http/http.h"
#include "report/render_html.h"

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
// the key leads (to itself, to another key, or nowhere); `not_found` for a
// 404, which keeps the key but may mean the prefix is wrong; `unusable` for
// a redirect whose Location names no article key; `cycle` for a key that
// leads back to itself through other keys. A key not settled stays.
struct Verdict {
  bool settled = true;
  std::optional<std::string> target;
  bool not_found = false;
  bool unusable = false;
  bool cycle = false;
};

Verdict judge(const std::string& key, const http::Response& answer) {
  if (!answer.error.empty() || answer.status == 429 || answer.status >= 500) {
    return {false, std::nullopt};
  }
  if (answer.status <= 300 || answer.status >= 400) {
    return {true, key, answer.status == 404};
  }
  const std::string* location = answer.header("Location");
  const size_t p = location ? location->find("p=") : std::string::npos;
  if (p == std::string::npos) return {true, std::nullopt};
  std::string target = location->substr(p);
  // A Location that gives the key back leaves it be, whatever its form.
  if (target != key && !is_article_key(target)) {
    return {false, std::nullopt, false, /*unusable=*/true};
  }
  return {true, std::move(target)};
}

// For each band, which of its places hold a key that no band before it
// holds: each distinct key of the mapping is first met there. A key stands
// once in a band, so only the bands before tell, by their index rather than
// a set of every key.
using FirstPlaces = std::vector<std::vector<bool>>;
FirstPlaces first_places(const Bands& bands) {
  FirstPlaces first;
  for (auto band = bands.begin(); band != bands.end(); ++band) {
    std::vector<bool>& places = first.emplace_back();
    places.reserve(band->second.size());
    for (const auto& entry : band->second) {
      const std::string& key = entry.first;
      const auto met = [&](const auto& earlier) {
        return earlier.second.contains(key);
      };
      places.push_back(std::none_of(bands.begin(), band, met));
    }
  }
  return first;
}

// The distinct keys of `bands` that `cache` lacks, in the order of the walk.
std::vector<std::string> unknown_keys(const Bands& bands,
                                      const FirstPlaces& first,
                                      const RedirectCache& cache) {
  std::vector<std::string> keys;
  size_t b = 0;
  for (const auto& [name, band] : bands) {
    size_t i = 0;
    for (const auto& [key, key_terms] : band) {
      if (first[b][i++] && !cache.find(key)) keys.push_back(key);
    }
    ++b;
  }
  return keys;
}

size_t key_count(const Bands& bands) {
  size_t total = 0;
  for (const auto& [name, band] : bands) total += band.size();
  return total;
}

// An address as sent, so that a key cannot put control characters on the
// user's terminal, and with its password masked.
std::string shown_uri(const std::string& uri) {
  return http::mask_password(http::encode_unsafe_uri_chars(uri));
}

// Why an answer settles nothing; a Location is outside text, shown safely.
std::string why_unsettled(const http::Response& answer, bool unusable) {
  if (!answer.error.empty()) return answer.error;
  std::string why = "status " + std::to_string(answer.status);
  if (unusable) {
    why += " with no usable article key in Location " +
           shown_key(http::mask_password(*answer.header("Location")));
  }
  return why;
}

// Counts a key that could not be checked, telling why for the first, and
// why asking stopped if it did.
void note_unchecked(const std::string& uri, const http::Response& answer,
                    bool unusable, UncheckedKeys* unchecked) {
  if (answer.unsent && unchecked->stopped.empty()) {
    unchecked->stopped = answer.error;
  }
  if (unchecked->count++ > 0) return;
  unchecked->first = shown_uri(uri) + ": " + why_unsettled(answer, unusable);
}

// Asks the site about `keys` all at once and judges the answers; every key
// the cache settles counts as done for the progress callback.
std::unordered_map<std::string, Verdict> ask_site(
    const std::vector<std::string>& keys, size_t total,
    const HeadRequests& heads, const KeyPrefix& prefix,
    const KeyProgress& on_key, KeyTally* tally) {
  const size_t cached = total - keys.size();
  if (keys.empty()) {
    if (on_key && total > 0) on_key(total, total);
    return {};
  }
  const std::string before = prefix();
  std::vector<std::string> uris;
  for (const std::string& key : keys) uris.push_back(before + key);
  tally->first_asked = shown_uri(uris.front());
  http::AnswerProgress on_answer;
  if (on_key) on_answer = [&](size_t n) { on_key(cached + n, total); };
  const std::vector<http::Response> answers = heads(uris, on_answer);
  std::unordered_map<std::string, Verdict> verdicts;
  for (size_t i = 0; i < keys.size(); ++i) {
    const Verdict v = judge(keys[i], answers[i]);
    if (!v.settled) {
      note_unchecked(uris[i], answers[i], v.unusable, &tally->unchecked);
    }
    verdicts.emplace(keys[i], v);
  }
  return verdicts;
}

// Counts a settled key by where it leads.
void count_settled(const std::string& key, const Verdict& v, KeyTally* tally) {
  if (!v.target) {
    ++tally->dropped;
  } else if (*v.target != key) {
    ++tally->moved;
  } else if (v.not_found) {
    ++tally->not_found;
  } else {
    ++tally->unchanged;
  }
}

// Where each key leads: the cache's entry, else the site's settled answer,
// which is entered in the cache once it is used. Keys that lead back to
// themselves through others (A -> B -> A) would swap their terms on every
// run: they stay as they are, and the cycles are kept to be told.
class KeyLookup {
 public:
  KeyLookup(RedirectCache* cache,
            std::unordered_map<std::string, Verdict> verdicts)
      : cache_(cache), verdicts_(std::move(verdicts)) {}

  // What the cache (`*cached` set), else the site, says of `key`.
  Verdict peek(const std::string& key, bool* cached) {
    const std::optional<std::string>* entry = cache_->find(key);
    *cached = entry != nullptr;
    Verdict v = entry ? Verdict{true, *entry} : verdicts_.at(key);
    if (v.settled && v.target && *v.target != key && in_cycle(key)) {
      return {false, std::nullopt, false, false, /*cycle=*/true};
    }
    return v;
  }

  // The same, caching a settled answer of the site.
  Verdict target(const std::string& key, bool* cached) {
    const Verdict v = peek(key, cached);
    if (!*cached && v.settled) cache_->set(key, v.target);
    return v;
  }

  const std::vector<std::vector<std::string>>& cycles() const {
    return cycles_;
  }

 private:
  enum class Mark { kOnPath, kInCycle, kNotInCycle };

  // The other key `key` leads to, if any, by the cache or a settled answer.
  std::optional<std::string> next(const std::string& key) const {
    std::optional<std::string> to;
    if (const std::optional<std::string>* entry = cache_->find(key)) {
      to = *entry;
    } else if (const auto it = verdicts_.find(key);
               it != verdicts_.end() && it->second.settled) {
      to = it->second.target;
    }
    return to == key ? std::nullopt : to;
  }

  // Follows `start` until a key that leads nowhere else, a key already
  // judged, or a key on this path again, which closes a cycle. Each key is
  // followed once in a run, so long chains cost no more than their length.
  bool in_cycle(const std::string& start) {
    std::vector<std::string> path;
    std::optional<std::string> at = start;
    while (at) {
      const auto seen = marks_.find(*at);
      if (seen != marks_.end()) {
        if (seen->second == Mark::kOnPath) close_cycle(path, *at);
        break;
      }
      marks_[*at] = Mark::kOnPath;
      path.push_back(*at);
      at = next(*at);
    }
    for (const std::string& key : path) {
      Mark& mark = marks_[key];
      if (mark == Mark::kOnPath) mark = Mark::kNotInCycle;
    }
    return marks_[start] == Mark::kInCycle;
  }

  void close_cycle(const std::vector<std::string>& path,
                   const std::string& first) {
    const auto from = std::find(path.begin(), path.end(), first);
    cycles_.emplace_back(from, path.end());
    for (const std::string& key : cycles_.back()) marks_[key] = Mark::kInCycle;
  }

  RedirectCache* cache_;
  std::unordered_map<std::string, Verdict> verdicts_;
  std::unordered_map<std::string, Mark> marks_;
  std::vector<std::vector<std::string>> cycles_;
};

// What becomes of a key, met for the first time in the walk: the cache
// has only the entries it had before the run then (a key not checked was
// counted when judged).
void count_key(const std::string& key, const Verdict& v, bool cached,
               KeyTally* tally) {
  ++tally->keys;
  if (cached) ++tally->from_cache;
  if (v.cycle) {
    ++tally->in_cycle;
  } else if (v.settled) {
    count_settled(key, v, tally);
  }
}

// The band with its keys that stay, in its order, merged with the term
// lists moved to new keys as `merge(kept, moved, united)` would, but built
// once: a million keys are a million random writes to an index. Counts the
// keys at the `first` places.
ConceptTermMap resolve_band(ConceptTermMap band, const std::vector<bool>& first,
                            KeyLookup* lookup, KeyTally* tally) {
  // Which places of the band stay; the lists moved, by the key they reach.
  std::vector<bool> stays(band.size());
  ConceptTermMap moved;
  for (size_t i = 0; i < band.size(); ++i) {
    const std::string& key = band.key_at(i);
    bool cached = false;
    const Verdict v = lookup->target(key, &cached);
    if (first[i]) count_key(key, v, cached, tally);
    if (!v.settled || v.target == key) {
      stays[i] = true;
    } else if (v.target) {
      std::vector<std::string>& terms = moved[*v.target];
      terms = united(std::move(terms), band.value_at(i));
    }
  }
  // Where each key that stays stands among the moved ones, and which moved
  // ones reach a key that stays.
  std::vector<std::optional<size_t>> in_moved(band.size());
  std::vector<bool> reaches_kept(moved.size());
  for (size_t i = 0; i < band.size(); ++i) {
    if (stays[i]) in_moved[i] = moved.place(band.key_at(i));
    if (in_moved[i]) reaches_kept[*in_moved[i]] = true;
  }
  std::vector<ConceptTermMap::Entry> kept = std::move(band).release();
  std::vector<ConceptTermMap::Entry> to = std::move(moved).release();
  ConceptTermMap out;
  out.reserve(kept.size() + to.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    if (stays[i] && !in_moved[i])
      out.set(kept[i].first, std::move(kept[i].second));
  }
  for (size_t j = 0; j < to.size(); ++j) {
    if (!reaches_kept[j]) out.set(to[j].first, std::move(to[j].second));
  }
  for (size_t i = 0; i < kept.size(); ++i) {
    if (in_moved[i]) {
      out.set(kept[i].first,
              united(std::move(kept[i].second), to[*in_moved[i]].second));
    }
  }
  return out;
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

// A wrong prefix makes every key answer 404, and caching that would keep
// every key under itself for good: nothing is written then.
void refuse_all_not_found(const KeyTally& tally) {
  const size_t asked = tally.keys - tally.from_cache;
  if (asked >= kAllNotFoundLeast && tally.not_found == asked) {
    throw std::runtime_error("every article key answered 404 (first: " +
                             tally.first_asked + "): is PREFIX right?");
  }
}

void refuse_unchecked(const UncheckedKeys& unchecked) {
  if (unchecked.count == 0) return;
  // The first key's own failure may already say why asking stopped.
  const bool told =
      unchecked.stopped.empty() || unchecked.first.ends_with(unchecked.stopped);
  throw std::runtime_error(
      std::to_string(unchecked.count) +
      base::plural(unchecked.count, " article key", " article keys") +
      " could not be checked (first: " + unchecked.first +
      (told ? "" : "; then " + unchecked.stopped) +
      "); they stay as they were, nothing is cached for them, and the next "
      "run asks again");
}

// Counts an entry whose value is no article key, showing the first.
void note_left_out(std::string_view key, std::string_view value,
                   LeftOutEntries* left_out) {
  if (left_out == nullptr || left_out->count++ > 0) return;
  left_out->first = shown_key(key) + " -> " + shown_key(value);
}

// `cache` without the entries at `places` (ascending), in one pass.
RedirectCache without(const RedirectCache& cache,
                      const std::vector<size_t>& places) {
  RedirectCache kept;
  auto skip = places.begin();
  size_t place = 0;
  for (const auto& [key, value] : cache) {
    if (skip != places.end() && *skip == place++) {
      ++skip;
    } else {
      kept.set(key, value);
    }
  }
  return kept;
}

// "p=1 -> p=2 -> p=1".
std::string cycle_text(const std::vector<std::string>& keys) {
  std::string text;
  for (const std::string& key : keys) text += key + " -> ";
  return text + keys.front();
}

// The cycles are few on a sane site; a broken cache could hold many, and
// the first ones are enough to act on.
void warn_of_cycles(const KeyTally& tally, const std::string& cache_file,
                    const Progress& progress) {
  constexpr size_t kShown = 10;
  if (!progress.warning) return;
  for (size_t i = 0; i < tally.cycles.size() && i < kShown; ++i) {
    progress.warning("article keys " + cycle_text(tally.cycles[i]) +
                     " redirect in a cycle (redirect cache '" + cache_file +
                     "' and the site): they stay as they were; take their "
                     "entries out of the cache once the site is mended");
  }
  if (tally.cycles.size() > kShown) {
    progress.warning(std::to_string(tally.cycles.size() - kShown) +
                     " more redirect cycles; their keys stay as they were");
  }
}

void warn_of_left_out(const LeftOutEntries& left_out,
                      const std::string& cache_file, const Progress& progress) {
  if (left_out.count == 0 || !progress.warning) return;
  progress.warning(
      "redirect cache '" + cache_file + "': " + std::to_string(left_out.count) +
      base::plural(left_out.count, " entry leads", " entries lead") +
      " to no usable article key (first: " + left_out.first +
      "); left out, and their keys are asked about again");
}

}  // namespace

RedirectCache read_redirect_cache(const std::string& path,
                                  LeftOutEntries* left_out) {
  const std::optional<std::string> text =
      base::read_file_if_exists(path, "redirect cache");
  return text ? parse_redirect_cache(*text, path, left_out) : RedirectCache();
}

RedirectCache parse_redirect_cache(const std::string& text,
                                   const std::string& path,
                                   LeftOutEntries* left_out) {
  const auto fault = [&](const std::string& why) {
    return std::runtime_error("redirect cache '" + path + "': " + why);
  };
  simdjson::dom::parser parser;
  RedirectCache cache;
  std::vector<size_t> unusable;
  const simdjson::dom::object object =
      parse_json_object(&parser, text, path, "redirect cache");
  cache.reserve(object.size());
  for (const auto [key, value] : object) {
    std::optional<std::string>& entry =
        add_member(&cache, key, [&](const std::string& k) {
          return fault("the key " + k + " stands twice");
        });
    std::string_view target;
    if (value.get(target) == simdjson::SUCCESS) {
      entry = std::string(target);
      if (target != key && !is_article_key(target)) {
        unusable.push_back(cache.size() - 1);
        note_left_out(key, target, left_out);
      }
    } else if (!value.is_null()) {
      throw fault("the value of " + shown_key(key) +
                  " is neither text nor null");
    }
  }
  return unusable.empty() ? cache : without(cache, unusable);
}

void write_redirect_cache(const std::string& path, const RedirectCache& cache) {
  base::replace_file(path, cache_json(cache), "redirect cache");
}

KeyPrefix article_prefix(std::optional<std::string> prefix,
                         std::optional<std::string> documentationBaseUrl) {
  return [prefix = std::move(prefix), base = std::move(documentationBaseUrl)] {
    if (prefix) return *prefix;
    // "https://docs.example.com/" is as natural a setting as one without
    // the slash.
    return std::string(
               http::without_trailing_slashes(require_documentation_base_url(
                   base, "resolving redirects without a PREFIX"))) +
           kArticlePath;
  };
}

HeadRequests site_heads(const http::Options& network, int jobs) {
  return [network, jobs](const std::vector<std::string>& uris,
                         const http::AnswerProgress& on_answer) {
    return http::head_all(uris, jobs, network, on_answer);
  };
}

Bands resolve_keys(Bands bands, RedirectCache* cache, const HeadRequests& heads,
                   const KeyPrefix& prefix, const KeyProgress& on_key,
                   KeyTally* tally) {
  KeyTally ignored;
  if (tally == nullptr) tally = &ignored;
  *tally = {};
  const FirstPlaces first = first_places(bands);
  std::unordered_map<std::string, Verdict> verdicts =
      ask_site(unknown_keys(bands, first, *cache), key_count(bands), heads,
               prefix, on_key, tally);
  KeyLookup lookup(cache, std::move(verdicts));
  Bands resolved;
  size_t b = 0;
  for (auto& [name, band] : std::move(bands).release()) {
    resolved.set(name,
                 resolve_band(std::move(band), first[b++], &lookup, tally));
  }
  tally->cycles = lookup.cycles();
  return resolved;
}

void resolve_redirects(const std::string& file, const std::string& cache_file,
                       const std::optional<std::string>& prefix,
                       const std::optional<std::string>& documentationBaseUrl,
                       const RedirectRun& run) {
  const Progress& progress = run.progress;
  const DryRunFn& dry_run = run.dry_run;
  const std::string& report_file = run.report_file;
  Bands bands = read_mapping_file(file);
  LeftOutEntries left_out;
  RedirectCache cache = read_redirect_cache(cache_file, &left_out);
  warn_of_left_out(left_out, cache_file, progress);
  // The answers would be lost with a cache that cannot be written.
  base::check_replaceable(cache_file, "redirect cache");
  // A dry run tells only what a real run would get to write, and writes no
  // report either; it checks the same files.
  if (dry_run) base::check_replaceable(file, "mapping file");
  if (!report_file.empty()) base::check_replaceable(report_file, "report");
  const std::vector<std::string> keys =
      dry_run ? distinct_keys(bands) : std::vector<std::string>();
  const size_t old_size = cache.size();
  const bool report = !report_file.empty() && !dry_run;
  KeyTally tally;
  const Bands resolved = resolve_keys(
      std::move(bands), &cache, run.heads,
      article_prefix(prefix, documentationBaseUrl), progress.keys, &tally);
  refuse_all_not_found(tally);
  warn_of_cycles(tally, cache_file, progress);
  if (dry_run) {
    dry_run(redirect_changes(keys, cache, old_size, tally.cycles));
  } else {
    write_redirect_cache(cache_file, cache);
    write_mapping_file(file, resolved);
    if (report) {
      report::write_html(report_file, redirects_report(tally, file, resolved));
    }
  }
  if (progress.summary && tally.unchecked.count == 0) {
    progress.summary((dry_run ? "would write " : "wrote ") + file + " (" +
                     describe_bands(resolved) + ")");
  }
  if (progress.outcome) progress.outcome(key_summary(tally));
  refuse_unchecked(tally.unchecked);
}

}  // namespace chains
