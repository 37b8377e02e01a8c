#include "chains/event.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <optional>
#include <string>
#include <type_traits>

namespace chains {
namespace {

template <typename T>
std::string field(const std::optional<T>& value) {
  if (!value) return "-";
  if constexpr (std::is_same_v<T, int64_t>) {
    return std::to_string(*value);
  } else {
    return "'" + std::string(*value) + "'";
  }
}

// The fields that `json` gives, as "ssid word athr link time type", each
// quoted or "-" when absent, and whether the event is a search or a click.
std::string read(const std::string& json) {
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  if (parser.parse(json).get(object) != simdjson::SUCCESS) return "not JSON";
  std::string link_json;
  const Event e = read_event(object, &link_json);
  return field(e.ssid) + " " + field(e.word) + " " + field(e.athr) + " " +
         field(e.link) + " " + field(e.time) + " " + field(e.type) +
         (e.is_search() ? " search" : " click");
}

TEST(ReadEvent, ReadsTheFieldsOfTheirKindAndNothingElse) {
  const struct {
    const char* json;
    const char* fields;
  } cases[] = {
      {R"({"_ssid":"s1","_word":"install guide","_athr":"x/a?p=1",
           "_link":"3","_time":1700000000000,"_type":2})",
       "'s1' 'install guide' 'x/a?p=1' '3' 1700000000000 2 click"},
      {R"({})", "- - - - - - search"},
      {R"({"_type":1,"_time":-5,"_ssid":""})", "'' - - - -5 1 search"},
      {R"({"id":"e2","_attn":"Installing","_acls":"guide","_word":"w"})",
       "- 'w' - - - - search"},
      // Text comes unescaped.
      {R"({"_word":"caf\u00e9 \"x\"\\y","_ssid":"a\/b"})",
       "'a/b' 'caf\xc3\xa9 \"x\"\\y' - - - - search"},
      // Values of another kind leave the field out.
      {R"({"_ssid":5,"_word":["w"],"_athr":null,"_time":"1000","_type":2.0})",
       "- - - - - - search"},
      {R"({"_ssid":{"a":1},"_word":true,"_athr":7,"_time":1e3,"_type":"2"})",
       "- - - - - - search"},
      {R"({"_time":18446744073709551615,"_type":9223372036854775807})",
       "- - - - - 9223372036854775807 search"},
      // Keys must be exactly "_" and the four letters.
      {R"({"xssid":"a","-word":"b","+athr":"c"," link":"d","Ttime":1,
           "_type_":2,"__type":2,"_typ":2,"type":2,"_TYPE":2,"x_ssid":"e"})",
       "- - - - - - search"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(c.fields, read(c.json));
  }
}

// A search has no link or the link "0"; any other value, of whatever kind,
// is a click, its link the text or else the JSON form of the value.
TEST(ReadEvent, ReadsAnyLinkAsTextOrItsJsonForm) {
  const struct {
    const char* json;
    const char* link;
    const char* kind;
  } cases[] = {
      {R"("0")", "'0'", "search"},
      {R"(0)", "'0'", "search"},
      {R"("00")", "'00'", "click"},
      {R"("")", "''", "click"},
      {R"("https://x/a?p=1")", "'https://x/a?p=1'", "click"},
      {R"(17)", "'17'", "click"},
      {R"(-1)", "'-1'", "click"},
      {R"(null)", "'null'", "click"},
      {R"(false)", "'false'", "click"},
      {R"([ ])", "'[]'", "click"},
      {R"({ "a" : [1, "b"] })", R"('{"a":[1,"b"]}')", "click"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(std::string("'s' - - ") + c.link + " - - " + c.kind,
              read(std::string(R"({"_ssid":"s","_link":)") + c.json + "}"));
  }
}

// The JSON form of a link lives in the caller's string, so an event read
// later into another string leaves an earlier one whole.
TEST(ReadEvent, KeepsTheJsonFormOfALinkInTheCallersString) {
  simdjson::dom::parser parser;
  simdjson::dom::object first;
  simdjson::dom::object second;
  ASSERT_EQ(simdjson::SUCCESS,
            parser.parse(std::string(R"({"_link":[1,2]})")).get(first));
  std::string first_json;
  const Event a = read_event(first, &first_json);
  simdjson::dom::parser other;
  ASSERT_EQ(simdjson::SUCCESS,
            other.parse(std::string(R"({"_link":{"b":3}})")).get(second));
  std::string second_json;
  const Event b = read_event(second, &second_json);
  EXPECT_EQ("[1,2]", a.link.value_or("-"));
  EXPECT_EQ(R"({"b":3})", b.link.value_or("-"));
}

}  // namespace
}  // namespace chains
