// The JSON text of the files this tool writes: one line, ", " between
// members and elements, ": " after keys, pure ASCII; and the compact form
// of the bodies it sends ("," and ":").

#ifndef SRC_BASE_JSON_TEXT_H_
#define SRC_BASE_JSON_TEXT_H_

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

namespace base {

// Appends `text` (UTF-8) as a JSON string: quotation mark and backslash
// escaped with a backslash; backspace, form feed, line feed, carriage return
// and tab as \b \f \n \r \t; every other character outside space..tilde as
// \u with four lower-case hex digits, beyond the Basic Multilingual Plane as
// a surrogate pair; the solidus as it is. The output is pure ASCII. Bytes
// that are not UTF-8 are written as U+FFFD.
void append_json_string(std::string_view text, std::string* out);

// How members and elements are set apart: ", " and ": " in the files this
// tool writes, "," and ":" in the bodies it sends.
enum class JsonSpacing { kSpaced, kCompact };

// The text between two members or elements.
constexpr const char* json_comma(JsonSpacing spacing) {
  return spacing == JsonSpacing::kSpaced ? ", " : ",";
}

// Writes one JSON object to `out` a member at a time, `{` when made and `}`
// on `close`:
//   JsonObjectWriter o(&out);
//   o.string("key", a.key);                              // {"key": "p=1"
//   o.number("ends", a.ends);                            // , "ends": 3
//   append_json_array(a.terms, f, o.member("terms"));    // , "terms": [...]
//   o.close();                                           // }
// `out` must outlive the writer, and nothing else is appended to it while
// the object is open but a member's value, right after its key.
class JsonObjectWriter {
 public:
  explicit JsonObjectWriter(std::string* out,
                            JsonSpacing spacing = JsonSpacing::kSpaced);

  // Appends the next member's key and returns `out`, for the caller to
  // append its value.
  std::string* member(std::string_view key);

  // A member whose value is `value` as a JSON string.
  void string(std::string_view key, std::string_view value);

  // A member whose value is the whole number `value`.
  template <std::integral T>
  requires(!std::is_same_v<T, bool>) void number(std::string_view key,
                                                 T value) {
    member(key)->append(std::to_string(value));
  }

  // A member whose value is true or false.
  void boolean(std::string_view key, bool value);

  // Ends the object.
  void close();

 private:
  std::string* out_;
  JsonSpacing spacing_;
  bool first_ = true;
};

// Appends the (key, value) pairs of `map`, in its order, as a JSON object;
// `write_value(value, out)` appends each value.
template <typename Map, typename F>
void append_json_object(const Map& map, F write_value, std::string* out) {
  JsonObjectWriter object(out);
  for (const auto& [key, value] : map) write_value(value, object.member(key));
  object.close();
}

// Appends `items` as a JSON array; `write_item(item, out)` appends each.
template <typename List, typename F>
void append_json_array(const List& items, F write_item, std::string* out,
                       JsonSpacing spacing = JsonSpacing::kSpaced) {
  out->push_back('[');
  bool first = true;
  for (const auto& item : items) {
    if (!first) out->append(json_comma(spacing));
    first = false;
    write_item(item, out);
  }
  out->push_back(']');
}

// Appends `items` as a JSON array of strings.
template <typename List>
void append_json_string_array(const List& items, std::string* out,
                              JsonSpacing spacing = JsonSpacing::kSpaced) {
  append_json_array(
      items,
      [](const auto& item, std::string* o) { append_json_string(item, o); },
      out, spacing);
}

}  // namespace base

#endif  // SRC_BASE_JSON_TEXT_H_
