// The parameters of a select request: values and their ordered set.

#ifndef SRC_SEARCH_QUERY_PARAMS_H_
#define SRC_SEARCH_QUERY_PARAMS_H_

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/ordered_map.h"

namespace search {

// The value of one parameter: text, a whole number, a list of values, or a
// JSON object (for `json.facet`).
struct QueryParamValue {
  using List = std::vector<QueryParamValue>;
  using Variant =
      std::variant<std::string, int64_t, List, nlohmann::ordered_json>;

  QueryParamValue() : value(std::string()) {}
  QueryParamValue(std::string text) : value(std::move(text)) {}
  QueryParamValue(const char* text) : value(std::string(text)) {}
  QueryParamValue(int64_t number) : value(number) {}
  QueryParamValue(int number) : value(int64_t{number}) {}
  QueryParamValue(List list) : value(std::move(list)) {}
  QueryParamValue(nlohmann::ordered_json object) : value(std::move(object)) {}

  bool is_text() const { return std::holds_alternative<std::string>(value); }
  bool is_number() const { return std::holds_alternative<int64_t>(value); }
  bool is_list() const { return std::holds_alternative<List>(value); }
  bool is_json() const {
    return std::holds_alternative<nlohmann::ordered_json>(value);
  }

  // The value as it stands in a query string: text as it is, a number in
  // decimal, a JSON object in its compact JSON form, a list as its elements'
  // forms joined by ",".
  std::string text_form() const;

  friend bool operator==(const QueryParamValue&,
                         const QueryParamValue&) = default;

  Variant value;
};

// Parameter name -> value, in insertion order. Setting a name that is
// present replaces its value in place; a new name goes at the end; an erased
// name loses its place.
using QueryParams = base::OrderedMap<QueryParamValue>;

// "&cursorMark=" and `mark`, to follow a request's query string. The mark
// comes from the server: every byte but letters, digits and "-._~" is
// percent-encoded, so that no mark can add or change a parameter.
std::string cursor_mark_param(std::string_view mark);

}  // namespace search

#endif  // SRC_SEARCH_QUERY_PARAMS_H_
