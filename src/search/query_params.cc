/*
 * Turns parameter values into the text that goes into a query string. text_form picks the form by
 * the type held and calls itself for list elements; cursor_mark_param builds a ready suffix with
 * its mark percent-encoded.
 */
#include "search/query_params.h"

#include "base/ascii.h"
#include "base/percent_encode.h"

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
  std::string param = "&cursorMark=";
  base::append_percent_encoded(
      mark,
      [](std::string_view text, size_t i) {
        // In a mark such as "a+b=", the + and = fail this test and are encoded, while a and b pass
        // as they are.
        const char c = text[i];
        return base::is_ascii_letter(c) || base::is_ascii_digit(c) ||
               c == '-' || c == '.' || c == '_' || c == '~';
      },
      &param);
  return param;
}

}  // namespace search
