#include "chains/event.h"

#include <simdjson.h>

namespace chains {
namespace {

std::optional<std::string_view> text(simdjson::dom::element e) {
  std::string_view v;
  if (e.get(v) != simdjson::SUCCESS) return std::nullopt;
  return v;
}

std::optional<int64_t> number(simdjson::dom::element e) {
  int64_t v = 0;
  if (e.get(v) != simdjson::SUCCESS) return std::nullopt;
  return v;
}

std::string_view link_text(simdjson::dom::element e, std::string* link_json) {
  std::string_view v;
  if (e.get(v) == simdjson::SUCCESS) return v;
  *link_json = simdjson::minify(e);
  return *link_json;
}

}  // namespace

Event read_event(const simdjson::dom::object& object, std::string* link_json) {
  Event e;
  for (const simdjson::dom::key_value_pair field : object) {
    const std::string_view key = field.key;
    if (key.size() != 5 || key[0] != '_') continue;
    if (key == "_ssid") {
      e.ssid = text(field.value);
    } else if (key == "_word") {
      e.word = text(field.value);
    } else if (key == "_athr") {
      e.athr = text(field.value);
    } else if (key == "_time") {
      e.time = number(field.value);
    } else if (key == "_type") {
      e.type = number(field.value);
    } else if (key == "_link") {
      e.link = link_text(field.value, link_json);
    }
  }
  return e;
}

}  // namespace chains
