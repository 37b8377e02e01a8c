#include "chains/chain_search.h"

#include <stdexcept>
#include <thread>

#include "chains/search_term.h"
#include "chains/settings.h"
#include "http/http.h"

namespace chains {
namespace {

constexpr char kEventFilter[] =
    "(_type:1 AND _athr:[* TO *] AND -_athr:*undefined* AND "
    "-_athr:*start=*) OR _type:2";

// The fields of an event that the rules read, found in one walk over its
// members rather than one search per field.
struct Event {
  std::optional<std::string_view> ssid, word, athr;
  std::optional<int64_t> time, type;
  std::optional<simdjson::dom::element> link;

  explicit Event(const simdjson::dom::object& object) {
    for (const simdjson::dom::key_value_pair field : object) {
      const std::string_view key = field.key;
      if (key.size() != 5 || key[0] != '_') continue;
      if (key == "_ssid") {
        ssid = text(field.value);
      } else if (key == "_word") {
        word = text(field.value);
      } else if (key == "_athr") {
        athr = text(field.value);
      } else if (key == "_time") {
        time = number(field.value);
      } else if (key == "_type") {
        type = number(field.value);
      } else if (key == "_link") {
        link = field.value;
      }
    }
  }

  // Absent when missing or not of the kind the rules read.
  static std::optional<std::string_view> text(simdjson::dom::element e) {
    std::string_view v;
    if (e.get(v) != simdjson::SUCCESS) return std::nullopt;
    return v;
  }
  static std::optional<int64_t> number(simdjson::dom::element e) {
    int64_t v = 0;
    if (e.get(v) != simdjson::SUCCESS) return std::nullopt;
    return v;
  }
};

}  // namespace

chainSearch::chainSearch(search::Core& core, int64_t start_time)
    : analytics(core), startTime(start_time) {}

void chainSearch::reset(std::optional<int64_t> newStartTime) {
  curPos = 0;
  mappings = {};
  filteredMappings = {};
  curChains.clear();
  prevHits.clear();
  ssids.clear();
  terms.clear();
  if (newStartTime) startTime = *newStartTime;
  analytics.clearQuery();
}

std::optional<search::JsonAnswer> chainSearch::fetch_page() {
  auto pause = retryPause;
  for (int attempt = 0;; ++attempt) {
    std::optional<search::JsonAnswer> answer = analytics.executeQuery();
    if (answer || attempt >= retries) return answer;
    std::this_thread::sleep_for(pause);
    pause *= 2;
  }
}

void chainSearch::execute(std::optional<int64_t> maxIters,
                          const ReportPredicate& printFn) {
  using List = search::QueryParamValue::List;
  analytics.limit(std::nullopt, LIMIT,
                  List{"_ssid", "_time", "_type", "_word", "_link", "_attn",
                       "_athr", "_acls"});
  analytics.filterBy(kEventFilter);
  analytics.sortBy("_time asc");
  analytics.filterBy("_time:[" + std::to_string(startTime) + " TO *]");

  for (int64_t pages = 0; !maxIters || pages < *maxIters; ++pages) {
    analytics.limit(curPos, LIMIT - curPos % LIMIT);
    const std::optional<search::JsonAnswer> answer = fetch_page();
    if (!answer) {
      throw std::runtime_error(
          "no answer from the search server at " +
          http::mask_password(analytics.url) + " for the page at position " +
          std::to_string(curPos) + " after " + std::to_string(retries + 1) +
          " attempts; nothing was written (check that Solr runs there and "
          "holds that core)");
    }
    int64_t count = 0;
    const int64_t found = applyPage(*answer, printFn, &count);
    if (onPage) onPage(curPos, found);
    if (curPos >= found) {
      *out << "Searched all current entries" << std::endl;
      analytics.clearQuery();
      return;
    }
    // An empty page while more remain would be asked for again and again.
    if (curPos % LIMIT != 0 || count == 0) {
      *out << "Document count error" << std::endl;
      analytics.clearQuery();
      return;
    }
  }
}

int64_t chainSearch::applyPage(const search::JsonAnswer& answer,
                               const ReportPredicate& printFn, int64_t* count) {
  simdjson::dom::array docs;
  int64_t found = 0;
  if (answer.root()["response"]["docs"].get(docs) != simdjson::SUCCESS ||
      answer.root()["response"]["numFound"].get(found) != simdjson::SUCCESS) {
    throw std::runtime_error(
        "the search server at " + http::mask_password(analytics.url) +
        " answered without response.numFound and response.docs");
  }
  *count = 0;
  for (const simdjson::dom::element doc : docs) {
    ++curPos;
    ++*count;
    simdjson::dom::object event;
    if (doc.get(event) == simdjson::SUCCESS) apply(event, printFn);
  }
  return found;
}

// Events that lack a field the rules need for them are passed over; so is a
// click whose article link holds no "p=", after closing its chain.
void chainSearch::apply(const simdjson::dom::object& event,
                        const ReportPredicate& printFn) {
  const Event e(event);
  const std::optional<std::string_view>& ssid_text = e.ssid;
  if (!ssid_text) return;
  const std::optional<int64_t>& time = e.time;
  const std::optional<int64_t>& type = e.type;
  if (!time || !type) return;

  if (*type == 1) {
    if (const auto ssid = ssids.find(*ssid_text)) curChains[*ssid].clear();
    return;
  }
  if (*type != 2) return;

  const bool has_link = e.link.has_value();
  std::string_view link;
  std::string link_text;
  if (has_link && e.link->get(link) != simdjson::SUCCESS) {
    link_text = simdjson::minify(*e.link);  // not text: its JSON form
    link = link_text;
  }
  const std::optional<std::string_view>& word = e.word;
  if (!has_link || link == "0") {
    if (!word) return;
    filter_search_term(*word, &term_buffer_);
    addTerm(ssid_id(*ssid_text), terms.id(term_buffer_));
    return;
  }

  const std::optional<uint32_t> ssid = ssids.find(*ssid_text);
  if (!ssid) return;
  std::vector<uint32_t>& chain = curChains[*ssid];
  if (chain.empty() || !word) return;
  filter_search_term(*word, &term_buffer_);
  const uint32_t word_hit = terms.id(term_buffer_);
  if (chain.back() != word_hit) chain.push_back(word_hit);
  const std::vector<uint32_t> distinct = filterChain(chain);

  const std::optional<std::string_view>& athr = e.athr;
  const size_t p = athr ? athr->find("p=") : std::string_view::npos;
  if (p == std::string_view::npos) {
    removeChain(*ssid);
    return;
  }
  if (printFn) {
    std::vector<std::string> chain_terms;
    for (const uint32_t t : distinct) chain_terms.push_back(terms.text(t));
    if (printFn(std::string(*ssid_text), *time, chain_terms)) {
      const std::string base = require_documentation_base_url(
          documentationBaseUrl, "printing chain reports");
      *out << "Chain Complete\n";
      for (size_t i = 0; i < chain_terms.size(); ++i) {
        *out << (i == 0 ? "" : ", ") << chain_terms[i];
      }
      *out << "\nFinal Link: " << base << *athr << "\nSearch Position " << link
           << "\nSSID: " << *ssid_text << "\nTime: " << *time << "\n"
           << std::endl;
    }
  }
  parseChain(distinct, &mappings[athr->substr(p)]);
  removeChain(*ssid);
}

uint32_t chainSearch::ssid_id(std::string_view ssid) {
  const uint32_t id = ssids.id(ssid);
  if (id >= curChains.size()) {
    curChains.resize(id + 1);
    prevHits.resize(id + 1, kNoHit);
  }
  return id;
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
std::vector<uint32_t> chainSearch::filterChain(
    const std::vector<uint32_t>& chain) const {
  std::vector<uint32_t> distinct;
  for (const uint32_t t : chain) {
    bool seen = false;
    for (const uint32_t d : distinct) seen |= d == t;
    if (!seen) distinct.push_back(t);
  }
  return distinct;
}

void chainSearch::parseChain(const std::vector<uint32_t>& filteredChain,
                             TermCounts* currentEntry) const {
  currentEntry->add_chain(filteredChain);
}

}  // namespace chains
