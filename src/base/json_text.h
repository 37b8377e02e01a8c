// The JSON text of the files this tool writes: one line, ", " between
// members and elements, ": " after keys, pure ASCII.

#ifndef SRC_BASE_JSON_TEXT_H_
#define SRC_BASE_JSON_TEXT_H_

#include <string>
#include <string_view>

namespace base {

// Appends `text` (UTF-8) as a JSON string: quotation mark and backslash
// escaped with a backslash; backspace, form feed, line feed, carriage return
// and tab as \b \f \n \r \t; every other character outside space..tilde as
// \u with four lower-case hex digits, beyond the Basic Multilingual Plane as
// a surrogate pair; the solidus as it is. The output is pure ASCII. Bytes
// that are not UTF-8 are written as U+FFFD.
void append_json_string(std::string_view text, std::string* out);

// Appends the (key, value) pairs of `map`, in its order, as a JSON object;
// `write_value(value, out)` appends each value.
template <typename Map, typename F>
void append_json_object(const Map& map, F write_value, std::string* out) {
  out->push_back('{');
  bool first = true;
  for (const auto& [key, value] : map) {
    if (!first) out->append(", ");
    first = false;
    append_json_string(key, out);
    out->append(": ");
    write_value(value, out);
  }
  out->push_back('}');
}

// Appends `items` as a JSON array; `write_item(item, out)` appends each.
template <typename List, typename F>
void append_json_array(const List& items, F write_item, std::string* out) {
  out->push_back('[');
  bool first = true;
  for (const auto& item : items) {
    if (!first) out->append(", ");
    first = false;
    write_item(item, out);
  }
  out->push_back(']');
}

// Appends `items` as a JSON array of strings.
template <typename List>
void append_json_string_array(const List& items, std::string* out) {
  append_json_array(
      items,
      [](const auto& item, std::string* o) { append_json_string(item, o); },
      out);
}

}  // namespace base

#endif  // SRC_BASE_JSON_TEXT_H_
