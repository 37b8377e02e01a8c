#include "search/query_params.h"

#include <algorithm>

namespace search {

std::string QueryParamValue::text_form() const {
  struct Visitor {
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(int64_t n) const { return std::to_string(n); }
    std::string operator()(const List& list) const {
      std::string out;
      for (const QueryParamValue& v : list) {
        if (!out.empty()) out += ',';
        out += v.text_form();
      }
      return out;
    }
    std::string operator()(const nlohmann::ordered_json& j) const {
      return j.dump();
    }
  };
  return std::visit(Visitor{}, value);
}

QueryParams::QueryParams(std::initializer_list<Entry> entries) {
  for (const Entry& e : entries) set(e.first, e.second);
}

QueryParamValue* QueryParams::find(const std::string& name) {
  for (Entry& e : entries_) {
    if (e.first == name) return &e.second;
  }
  return nullptr;
}

const QueryParamValue* QueryParams::find(const std::string& name) const {
  return const_cast<QueryParams*>(this)->find(name);
}

void QueryParams::set(const std::string& name, QueryParamValue value) {
  if (QueryParamValue* v = find(name)) {
    *v = std::move(value);
  } else {
    entries_.emplace_back(name, std::move(value));
  }
}

void QueryParams::erase(const std::string& name) {
  entries_.erase(
      std::remove_if(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.first == name; }),
      entries_.end());
}

}  // namespace search
