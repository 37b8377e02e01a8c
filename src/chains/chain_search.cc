#include "chains/chain_search.h"

#include <stdexcept>
#include <thread>

#include "chains/search_term.h"
#include "chains/settings.h"
#include "search/http.h"

namespace chains {
namespace {

constexpr char kEventFilter[] =
    "(_type:1 AND _athr:[* TO *] AND -_athr:*undefined* AND "
    "-_athr:*start=*) OR _type:2";

// A text field of an event; absent when missing or not text.
std::optional<std::string_view> text_field(const simdjson::dom::object& event,
                                           const char* name) {
  std::string_view value;
  if (event[name].get(value) != simdjson::SUCCESS) return std::nullopt;
  return value;
}

std::optional<int64_t> number_field(const simdjson::dom::object& event,
                                    const char* name) {
  int64_t value = 0;
  if (event[name].get(value) != simdjson::SUCCESS) return std::nullopt;
  return value;
}

}  // namespace

chainSearch::chainSearch(search::Core& core, int64_t start_time)
    : analytics(core), startTime(start_time) {}

void chainSearch::reset(std::optional<int64_t> newStartTime) {
  curPos = 0;
  mappings = {};
  filteredMappings = {};
  curChains.clear();
  prevHits.clear();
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
          search::mask_password(analytics.url) + " for the page at position " +
          std::to_string(curPos) + " after " + std::to_string(retries + 1) +
          " attempts; the results were not written");
    }
    simdjson::dom::array docs;
    int64_t found = 0;
    if (answer->root()["response"]["docs"].get(docs) != simdjson::SUCCESS ||
        answer->root()["response"]["numFound"].get(found) !=
            simdjson::SUCCESS) {
      throw std::runtime_error(
          "the search server at " + search::mask_password(analytics.url) +
          " answered without response.numFound and response.docs");
    }
    int64_t count = 0;
    for (const simdjson::dom::element doc : docs) {
      ++curPos;
      ++count;
      simdjson::dom::object event;
      if (doc.get(event) == simdjson::SUCCESS) apply(event, printFn);
    }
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

// Events that lack a field the rules need for them are passed over; so is a
// click whose article link holds no "p=", after closing its chain.
void chainSearch::apply(const simdjson::dom::object& event,
                        const ReportPredicate& printFn) {
  const std::optional<std::string_view> ssid_text = text_field(event, "_ssid");
  if (!ssid_text) return;
  const std::optional<int64_t> time = number_field(event, "_time");
  const std::optional<int64_t> type = number_field(event, "_type");
  if (!time || !type) return;

  if (*type == 1) {
    if (const auto ssid = ssids.find(*ssid_text)) curChains.erase(*ssid);
    return;
  }
  if (*type != 2) return;

  simdjson::dom::element link_element;
  const bool has_link = event["_link"].get(link_element) == simdjson::SUCCESS;
  std::string_view link;
  std::string link_text;
  if (has_link && link_element.get(link) != simdjson::SUCCESS) {
    link_text = simdjson::minify(link_element);  // not text: its JSON form
    link = link_text;
  }
  const std::optional<std::string_view> word = text_field(event, "_word");
  if (!has_link || link == "0") {
    if (!word) return;
    filter_search_term(*word, &term_buffer_);
    addTerm(ssids.id(*ssid_text), terms.id(term_buffer_));
    return;
  }

  const std::optional<uint32_t> ssid = ssids.find(*ssid_text);
  if (!ssid) return;
  const auto chain = curChains.find(*ssid);
  if (chain == curChains.end() || !word) return;
  filter_search_term(*word, &term_buffer_);
  const uint32_t word_hit = terms.id(term_buffer_);
  if (chain->second.back() != word_hit) chain->second.push_back(word_hit);
  const std::vector<uint32_t> distinct = filterChain(chain->second);

  const std::optional<std::string_view> athr = text_field(event, "_athr");
  const size_t p = athr ? athr->find("p=") : std::string_view::npos;
  if (p == std::string_view::npos) {
    removeChain(*ssid);
    return;
  }
  if (printFn) {
    std::vector<std::string> chain_terms;
    for (const uint32_t t : distinct) chain_terms.push_back(terms.text(t));
    if (printFn(std::string(*ssid_text), *time, chain_terms)) {
      const std::string base = documentation_base_url("printing chain reports");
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

void chainSearch::addTerm(uint32_t ssid, uint32_t term) {
  if (const auto chain = curChains.find(ssid); chain != curChains.end()) {
    chain->second.push_back(term);
    return;
  }
  const auto hit = prevHits.find(ssid);
  if (hit == prevHits.end() || hit->second != term) curChains[ssid] = {term};
}

void chainSearch::removeChain(uint32_t ssid) {
  const auto chain = curChains.find(ssid);
  prevHits[ssid] = chain->second.back();
  curChains.erase(chain);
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
