#include "search/query_params.h"

#include "base/ascii.h"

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

std::string cursor_mark_param(std::string_view mark) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string param = "&cursorMark=";
  for (const char c : mark) {
    const auto byte = static_cast<unsigned char>(c);
    if (base::is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      param += c;
    } else {
      param += '%';
      param += kHex[byte >> 4];
      param += kHex[byte & 15];
    }
  }
  return param;
}

}  // namespace search
