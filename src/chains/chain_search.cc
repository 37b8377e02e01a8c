#include "chains/chain_search.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <thread>
#include <utility>

#include "base/ascii.h"
#include "chains/bands.h"
#include "chains/search_term.h"
#include "chains/settings.h"
#include "http/http.h"
#include "search/json_answer.h"
#include "search/schema.h"

namespace chains {
namespace {

constexpr char kEventFilter[] =
    "(_type:1 AND _athr:[* TO *] AND -_athr:*undefined* AND "
    "-_athr:*start=*) OR _type:2";

}  // namespace

chainSearch::chainSearch(search::Core& core, int64_t start_time)
    : analytics(core), startTime(start_time) {}

void chainSearch::reset(std::optional<int64_t> newStartTime) {
  curPos = 0;
  mappings = {};
  filteredMappings = {};
  curChains.clear();
  prevHits.clear();
  lastTimes.clear();
  cursorMark = "*";
  articles_.clear();
  article_places_.clear();
  counted_.clear();
  spellings_.clear();
  spelling_terms_.clear();
  ssids.clear();
  terms.clear();
  if (newStartTime) startTime = *newStartTime;
  analytics.clearQuery();
}

search::JsonAnswer chainSearch::fetch_page(search::PendingQuery sent,
                                           const std::string& extra) {
  std::optional<search::JsonAnswer> answer =
      analytics.collectQuery(std::move(sent));
  auto pause = retryPause;
  for (int attempt = 0; !answer && attempt < retries; ++attempt) {
    std::this_thread::sleep_for(pause);
    pause *= 2;
    answer = analytics.executeQuery(extra);
  }
  if (answer) return std::move(*answer);
  throw std::runtime_error(
      "no answer from the search server at " +
      http::mask_password(analytics.url) + " for the page at position " +
      std::to_string(curPos) + " after " + std::to_string(retries + 1) +
      " attempts; nothing was written (check that Solr runs there and "
      "holds that core)");
}

void chainSearch::setUp(const std::string& sort) {
  using List = search::QueryParamValue::List;
  analytics.limit(std::nullopt, LIMIT,
                  List{"_ssid", "_time", "_type", "_word", "_link", "_attn",
                       "_athr", "_acls"});
  analytics.filterBy(kEventFilter);
  analytics.sortBy(sort);
  analytics.filterBy("_time:[" + std::to_string(startTime) + " TO *]");
}

void chainSearch::execute(std::optional<int64_t> maxIters,
                          const ReportPredicate& printFn) {
  if (options.cursor) {
    setUp(cursorSort());
    readByCursor(maxIters, printFn);
  } else {
    setUp("_time asc");
    readByPosition(maxIters, printFn);
  }
}

// Each page's request goes out as soon as the answer before it shows that
// the pass will ask for it, and travels while that answer is applied.
void chainSearch::readByPosition(std::optional<int64_t> maxIters,
                                 const ReportPredicate& printFn) {
  if (maxIters && *maxIters <= 0) return;
  analytics.limit(curPos, LIMIT - curPos % LIMIT);
  search::PendingQuery sent = analytics.startQuery();
  for (int64_t pages = 1;; ++pages) {
    const search::JsonAnswer answer = fetch_page(std::move(sent));
    const Page page = read_page(answer);
    const int64_t end = curPos + page.count;
    const bool all = end >= page.found;
    // An empty page while more remain would be asked for again and again.
    const bool short_page = end % LIMIT != 0 || page.count == 0;
    const bool more = !all && !short_page && (!maxIters || pages < *maxIters);
    if (more) {
      analytics.limit(end, LIMIT - end % LIMIT);
      sent = analytics.startQuery();
    }
    apply_docs(page.docs, printFn);
    if (onPage) onPage(curPos, page.found);
    if (all || short_page) {
      *out << (all ? "Searched all current entries" : "Document count error")
           << std::endl;
      analytics.clearQuery();
    }
    if (!more) return;
  }
}

// The mark is checked before the page is applied, so that an answer without
// one changes nothing.
void chainSearch::readByCursor(std::optional<int64_t> maxIters,
                               const ReportPredicate& printFn) {
  if (maxIters && *maxIters <= 0) return;
  std::string extra = search::cursor_mark_param(cursorMark);
  search::PendingQuery sent = analytics.startQuery(extra);
  for (int64_t pages = 1;; ++pages) {
    const search::JsonAnswer answer = fetch_page(std::move(sent), extra);
    std::string_view next;
    if (answer.root()["nextCursorMark"].get(next) != simdjson::SUCCESS) {
      throw std::runtime_error("the search server at " +
                               http::mask_password(analytics.url) +
                               " answered without nextCursorMark");
    }
    const Page page = read_page(answer);
    const bool last = page.count == 0 || next == cursorMark;
    const bool more = !last && (!maxIters || pages < *maxIters);
    if (more) {
      extra = search::cursor_mark_param(next);
      sent = analytics.startQuery(extra);
    }
    apply_docs(page.docs, printFn);
    if (onPage) onPage(curPos, page.found);
    cursorMark = next;
    if (last) {
      *out << "Searched all current entries" << std::endl;
      analytics.clearQuery();
    }
    if (!more) return;
  }
}

// A key that is not a plain field name would change the sort clause, so it
// is refused rather than sent.
std::string chainSearch::cursorSort() {
  if (!uniqueKey_) {
    uniqueKey_ = analytics.uniqueKey().value_or("id");
  }
  const bool plain =
      !uniqueKey_->empty() &&
      std::all_of(uniqueKey_->begin(), uniqueKey_->end(), [](char c) {
        return base::is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_' ||
               c == '.' || c == '-';
      });
  if (!plain) {
    throw std::runtime_error("the search server at " +
                             http::mask_password(analytics.url) +
                             " names a unique key that is not a plain field "
                             "name, so the events cannot be sorted by it");
  }
  return "_time asc," + *uniqueKey_ + " asc";
}

int64_t chainSearch::applyPage(const search::JsonAnswer& answer,
                               const ReportPredicate& printFn, int64_t* count) {
  const Page page = read_page(answer);
  *count = page.count;
  apply_docs(page.docs, printFn);
  return page.found;
}

chainSearch::Page chainSearch::read_page(
    const search::JsonAnswer& answer) const {
  Page page;
  if (answer.root()["response"]["docs"].get(page.docs) != simdjson::SUCCESS ||
      answer.root()["response"]["numFound"].get(page.found) !=
          simdjson::SUCCESS) {
    throw std::runtime_error(
        "the search server at " + http::mask_password(analytics.url) +
        " answered without response.numFound and response.docs");
  }
  page.count = static_cast<int64_t>(page.docs.size());
  return page;
}

// Visitors, search words and articles come in no order, so each lookup
// would wait on memory twice. Events are read a few ahead of the one
// applied: the table slots of an event's texts are fetched `kAhead` events
// early, the entries they lead to half as early, and the visitor's chain
// two events early.
void chainSearch::apply_docs(simdjson::dom::array docs,
                             const ReportPredicate& printFn) {
  constexpr size_t kAhead = 8;
  struct Ahead {
    std::optional<Event> event;  // none: the document is no object
    Keys keys;
    std::string link;  // a link that is not text, in its JSON form
  };
  std::array<Ahead, kAhead> ahead;
  size_t read = 0;
  const auto apply_at = [&](size_t k) {
    ++curPos;
    const Ahead& a = ahead[k % kAhead];
    if (a.event) apply(*a.event, a.keys, printFn);
    if (k + kAhead / 2 < read) {
      const Ahead& later = ahead[(k + kAhead / 2) % kAhead];
      if (later.event) prefetch_entries(*later.event, later.keys);
    }
    if (k + 2 < read) {
      Ahead& next = ahead[(k + 2) % kAhead];
      if (next.event) find_visitor(*next.event, &next.keys);
    }
  };
  for (const simdjson::dom::element doc : docs) {
    if (read >= kAhead) apply_at(read - kAhead);
    Ahead& a = ahead[read % kAhead];
    simdjson::dom::object object;
    a.event.reset();
    a.keys = {};
    if (doc.get(object) == simdjson::SUCCESS) {
      a.event = read_event(object, &a.link);
      a.keys = read_keys(*a.event);
    }
    ++read;
  }
  for (size_t k = read > kAhead ? read - kAhead : 0; k < read; ++k) {
    apply_at(k);
  }
}

// Only the texts that `apply` may look up are hashed.
chainSearch::Keys chainSearch::read_keys(const Event& e) const {
  Keys keys;
  if (!e.ssid || !e.time || !e.type) return keys;
  keys.ssid = Interner::hash(*e.ssid);
  ssids.prefetch_slot(keys.ssid);
  if (*e.type != 2 || !e.word) return keys;
  keys.word = Interner::hash(*e.word);
  spellings_.prefetch_slot(keys.word);
  const size_t p =
      e.athr && !e.is_search() ? e.athr->find("p=") : std::string_view::npos;
  if (p != std::string_view::npos) {
    keys.article = e.athr->substr(p);
    keys.article_hash = Interner::hash(keys.article);
    articles_.prefetch_slot(keys.article_hash);
  }
  return keys;
}

void chainSearch::prefetch_entries(const Event& e, const Keys& keys) const {
  if (!e.ssid || !e.time || !e.type) return;
  ssids.prefetch_entry(keys.ssid);
  if (*e.type != 2 || !e.word) return;
  spellings_.prefetch_entry(keys.word);
  if (!keys.article.empty()) articles_.prefetch_entry(keys.article_hash);
}

void chainSearch::find_visitor(const Event& e, Keys* keys) const {
  if (!e.ssid || !e.time || !e.type) return;
  keys->ssid_id = ssids.find(*e.ssid, keys->ssid);
  // Ids come only from ssid_id, which makes room for their chains.
  if (keys->ssid_id) {
    __builtin_prefetch(&curChains[*keys->ssid_id]);
    __builtin_prefetch(&prevHits[*keys->ssid_id]);
  }
}

// An event of type 1 discards the SSID's open chain; one of type 2 is a
// search, which adds its term, or a click, which completes the chain.
// Events that lack a field the rules need for them are passed over.
void chainSearch::apply(const Event& e, const Keys& keys,
                        const ReportPredicate& printFn) {
  if (!e.ssid || !e.time || !e.type) return;
  if (*e.type == 1) {
    if (const auto ssid = knownVisitor(e, keys)) curChains[*ssid].clear();
    return;
  }
  if (*e.type != 2) return;
  if (!e.is_search()) {
    applyClick(e, keys, printFn);
  } else if (e.word) {
    addTerm(visitor(e, keys), term_id(*e.word, keys.word));
  } else if (options.sessionGapMs) {
    knownVisitor(e, keys);  // a search without a term still keeps its session
  }
}

// A click without a term leaves the chain open; one whose article link
// holds no "p=" closes it and counts nothing.
void chainSearch::applyClick(const Event& e, const Keys& keys,
                             const ReportPredicate& printFn) {
  const std::optional<uint32_t> ssid = knownVisitor(e, keys);
  if (!ssid) return;
  std::vector<uint32_t>& chain = curChains[*ssid];
  if (chain.empty() || !e.word) return;
  const uint32_t word_hit = term_id(*e.word, keys.word);
  if (chain.back() != word_hit) chain.push_back(word_hit);
  if (!keys.article.empty()) {
    filterChain(chain, &distinct_);
    if (printFn) printReport(e, distinct_, printFn);
    const uint32_t a = articles_.id(keys.article, keys.article_hash);
    if (options.countVisitors) dropCountedTerms(*ssid, a, &distinct_);
    parseChain(distinct_, &article_counts(a, keys.article));
  }
  removeChain(*ssid);
}

void chainSearch::printReport(const Event& e,
                              const std::vector<uint32_t>& distinct,
                              const ReportPredicate& printFn) {
  std::vector<std::string> chain_terms;
  for (const uint32_t t : distinct) chain_terms.emplace_back(terms.text(t));
  if (!printFn(std::string(*e.ssid), *e.time, chain_terms)) return;
  const std::string& base = require_documentation_base_url(
      documentationBaseUrl, "printing chain reports");
  *out << "Chain Complete\n";
  for (size_t i = 0; i < chain_terms.size(); ++i) {
    *out << (i == 0 ? "" : ", ") << chain_terms[i];
  }
  *out << "\nFinal Link: " << base << *e.athr << "\nSearch Position " << *e.link
       << "\nSSID: " << *e.ssid << "\nTime: " << *e.time << "\n"
       << std::endl;
}

// Visitors search for the same few words again and again: each word as the
// events spell it is normalised once.
// A spelling is added only with its term, so the two lists stay in step.
uint32_t chainSearch::term_id(std::string_view word, uint64_t h) {
  if (const std::optional<uint32_t> spelling = spellings_.find(word, h)) {
    return spelling_terms_[*spelling];
  }
  filter_search_term(word, &term_buffer_);
  const uint32_t term = terms.id(term_buffer_);
  spellings_.id(word, h);
  spelling_terms_.push_back(term);
  return term;
}

uint32_t chainSearch::ssid_id(std::string_view ssid, uint64_t h) {
  const uint32_t id = ssids.id(ssid, h);
  if (id >= curChains.size()) {
    curChains.resize(id + 1);
    prevHits.resize(id + 1, kNoHit);
  }
  return id;
}

std::optional<uint32_t> chainSearch::knownVisitor(const Event& e,
                                                  const Keys& keys) {
  const std::optional<uint32_t> ssid =
      keys.ssid_id ? keys.ssid_id : ssids.find(*e.ssid, keys.ssid);
  if (ssid && options.sessionGapMs) startSessionIfIdle(*ssid, *e.time);
  return ssid;
}

uint32_t chainSearch::visitor(const Event& e, const Keys& keys) {
  const uint32_t ssid =
      keys.ssid_id ? *keys.ssid_id : ssid_id(*e.ssid, keys.ssid);
  if (options.sessionGapMs) startSessionIfIdle(ssid, *e.time);
  return ssid;
}

// Events come in time order; a difference too large for 64 bits is a gap.
void chainSearch::startSessionIfIdle(uint32_t ssid, int64_t time) {
  if (ssid >= lastTimes.size()) lastTimes.resize(ssids.size(), kNever);
  int64_t& last = lastTimes[ssid];
  int64_t idle = 0;
  const bool overflow = __builtin_sub_overflow(time, last, &idle);
  if (last != kNever &&
      (overflow ? time > last : idle > *options.sessionGapMs)) {
    curChains[ssid].clear();
    prevHits[ssid] = kNoHit;
  }
  last = time;
}

// Each article's place in `mappings` is kept by its id, so that a click
// costs no second lookup by text; a place that no longer holds the article
// (`mappings` was changed from outside) is looked up afresh.
TermCounts& chainSearch::article_counts(uint32_t id, std::string_view article) {
  if (id >= article_places_.size()) article_places_.resize(id + 1, SIZE_MAX);
  size_t& place = article_places_[id];
  if (place >= mappings.size() || mappings.key_at(place) != article) {
    mappings[article];  // added at the end when missing
    place = *mappings.place(article);
  }
  return mappings.value_at(place);
}

void chainSearch::dropCountedTerms(uint32_t ssid, uint32_t article,
                                   std::vector<uint32_t>* distinct) {
  std::erase_if(*distinct, [&](uint32_t term) {
    return !counted_.insert(ssid, article, term);
  });
}

void chainSearch::addTerm(uint32_t ssid, uint32_t term) {
  std::vector<uint32_t>& chain = curChains[ssid];
  if (!chain.empty()) {
    chain.push_back(term);
  } else if (prevHits[ssid] != term) {
    chain.push_back(term);
  }
}

void chainSearch::removeChain(uint32_t ssid) {
  prevHits[ssid] = curChains[ssid].back();
  curChains[ssid].clear();
}

// Distinct terms in the order of their first search.
void chainSearch::filterChain(const std::vector<uint32_t>& chain,
                              std::vector<uint32_t>* distinct) const {
  distinct->clear();
  for (const uint32_t t : chain) {
    bool seen = false;
    for (const uint32_t d : *distinct) seen |= d == t;
    if (!seen) distinct->push_back(t);
  }
}

void chainSearch::parseChain(const std::vector<uint32_t>& filteredChain,
                             TermCounts* currentEntry) const {
  currentEntry->add_chain(filteredChain);
}

void chainSearch::filterMappingsDual(int64_t LOW_THRESHOLD,
                                     int64_t HIGH_THRESHOLD) {
  filteredMappings = band_dual(mappings, terms, LOW_THRESHOLD, HIGH_THRESHOLD);
}

void chainSearch::filterMappingsSingle(int64_t THRESHOLD) {
  filteredMappings = band_single(mappings, terms, THRESHOLD);
}

void chainSearch::saveFilteredMappings(const std::string& filename) const {
  write_mapping_file(filename, filteredMappings);
}

void chainSearch::adjustKeys(std::optional<std::string> prefix) {
  RedirectCache cache = read_redirect_cache(redirectsFile);
  uncheckedKeys = {};
  filteredMappings = resolve_keys(
      filteredMappings, &cache, site_heads(http::Options(), kDefaultJobs),
      article_prefix(std::move(prefix), documentationBaseUrl), onKey,
      &uncheckedKeys);
  write_redirect_cache(redirectsFile, cache);
}

}  // namespace chains
