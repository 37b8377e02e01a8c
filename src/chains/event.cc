/*
 * Reads an event's fields out of a parsed JSON object in one pass. read_event picks each member by
 * its key and hands the value to text, number or link_text, which decide whether its kind is
 * accepted.
 */
#include "chains/event.h"

#include <simdjson.h>

namespace chains {
namespace {

// Being constexpr, it serves both as case label and on the key at hand. The casts through unsigned
// char keep bytes from 0x80 on from sign-extending over the other letters.
constexpr uint32_t letters(const char* four) {
  return static_cast<uint32_t>(static_cast<unsigned char>(four[0])) |
         static_cast<uint32_t>(static_cast<unsigned char>(four[1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(four[2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(four[3])) << 24;
}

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

// The keys are told apart by their four letters after "_", read as one
// number, rather than by up to six comparisons of text.
Event read_event(const simdjson::dom::object& object, std::string* link_json) {
  Event e;
  // When a key is repeated, the last member wins, even if its value is of the wrong kind and
  // empties the field.
  for (const simdjson::dom::key_value_pair field : object) {
    const std::string_view key = field.key;
    // The length check also guarantees the four bytes that letters reads.
    if (key.size() != 5 || key[0] != '_') continue;
    switch (letters(key.data() + 1)) {
      case letters("ssid"):
        e.ssid = text(field.value);
        break;
      case letters("word"):
        e.word = text(field.value);
        break;
      case letters("athr"):
        e.athr = text(field.value);
        break;
      case letters("time"):
        e.time = number(field.value);
        break;
      case letters("type"):
        e.type = number(field.value);
        break;
      case letters("link"):
        e.link = link_text(field.value, link_json);
        break;
    }
  }
  return e;
}

}  // namespace chains
