#include "search/query_params.h"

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

}  // namespace search
