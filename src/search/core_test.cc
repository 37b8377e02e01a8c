/*
 * Pins down the client's parameter handling without any network: edits go into a Core, and the
 * query string and printed messages that come out are compared as exact text. A table of edits
 * carries most of the rules, each case on a client of its own, so no state passes between cases.
 * Smaller tests fix the parameter set a client starts with, the select URI built around the query
 * string, and the text replacement.
 */
#include "search/core.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace search {
namespace {

using List = QueryParamValue::List;

TEST(Core, BuildsQueryStringsAndPrintsFixedMessages) {
  const struct {
    const char* name;
    std::function<void(Core&)> edit;
    std::string query;
    std::string printed;
  } cases[] = {
      {"fresh client", [](Core&) {}, "q=*:*", ""},
      {"worked example",
       [](Core& c) {
         // The colon and the comma stay as they are, while space and + are escaped; the field list
         // becomes one fl parameter joined by commas.
         c.queryBy("title:disk quota");
         c.filterBy("a+b");
         c.sortBy("id asc");
         c.limit(20, 10, List{"id", "title"});
       },
       "q=title:disk%20quota&fq=a%2Bb&sort=id%20asc&start=20&rows=10&"
       "fl=id,title",
       ""},
      {"second query goes behind the first",
       [](Core& c) {
         // A fresh set holds q=*:*. The first query takes the place of that match-all, and the
         // second joins the list as another q parameter.
         c.queryBy("a");
         c.queryBy("b");
       },
       "q=a&q=b", ""},
      {"match-all query stays single", [](Core& c) { c.queryBy("*:*"); },
       "q=*:*", ""},
      {"q:0 on a fresh client", [](Core& c) { c.clearParams({"q:0"}); },
       "q=*:*", ""},
      {"q:0 after a query restores match-all",
       [](Core& c) {
         // Removing the last remaining query does not leave q empty: match-all comes back, so the
         // query string still has a q.
         c.queryBy("a");
         c.clearParams({"q:0"});
       },
       "q=*:*", ""},
      {"q restores match-all",
       [](Core& c) {
         c.queryBy("a");
         c.queryBy("b");
         c.clearParams({"q"});
       },
       "q=*:*", ""},
      {"fq:-1 removes the last filter",
       [](Core& c) {
         // Negative indexes count from the end: with two filters, -1 is index 1, the "b".
         c.filterBy("a");
         c.filterBy("b");
         c.clearParams({"fq:-1"});
       },
       "q=*:*&fq=a", ""},
      {"index text stops at the second colon",
       [](Core& c) {
         c.filterBy("a");
         c.filterBy("b");
         c.clearParams({"fq:1:0"});
       },
       "q=*:*&fq=a", ""},
      {"index out of range",
       [](Core& c) {
         // With two filters, 7 lies past the end and -3 before the start. Each is reported and
         // skipped, and the list stays whole.
         c.filterBy("a");
         c.filterBy("b");
         c.clearParams({"fq:7", "fq:-3"});
       },
       "q=*:*&fq=a&fq=b", "Invalid index 7\nInvalid index -3\n"},
      {"empty and malformed indexes",
       [](Core& c) {
         // Empty text is not read as 0, or the only filter would be gone; the messages repeat the
         // index as it was written.
         c.filterBy("a");
         c.clearParams({"fq:", "fq:x", "fq:1.0", "fq:+-0"});
       },
       "q=*:*&fq=a",
       "Invalid index \nInvalid index x\nInvalid index 1.0\n"
       "Invalid index +-0\n"},
      {"index into a parameter that is no list",
       [](Core& c) {
         c.limit(std::nullopt, 10);
         c.clearParams({"rows:0"});
       },
       "q=*:*&rows=10",
       "Parameter rows not stored as a list\nInvalid index 0\n"},
      {"index into a missing parameter",
       [](Core& c) { c.clearParams({"x:1"}); }, "q=*:*",
       "Parameter x not stored as a list\nParameter x not found\n"},
      {"a removed parameter comes back at the end",
       [](Core& c) {
         // start loses its place when removed, so the new value lands behind rows.
         c.limit(5, 10);
         c.clearParams({"start"});
         c.limit(7);
       },
       "q=*:*&rows=10&start=7", ""},
      {"sort is emptied in its place",
       [](Core& c) {
         c.sortBy("a asc");
         c.filterBy("x");
         c.clearParams({"sort"});
         c.sortBy("b desc");
       },
       "q=*:*&fq=x&sort=b%20desc", ""},
      {"facet parameters are left to clearQuery",
       [](Core& c) {
         c.addParams({{"facet.field", List{"f"}}});
         c.clearParams({"facet.field", "facet.field:0"});
       },
       "q=*:*&facet.field=f",
       "Use unfacet to remove non json facet parameters\n"
       "Use unfacet to remove non json facet parameters\n"},
      {"json.facet can be removed once",
       [](Core& c) {
         // The first entry erases the name without a message; the second then finds nothing to
         // remove.
         c.clearParams({"json.facet", "json.facet"});
       },
       "q=*:*", "Parameter json.facet not found\n"},
      {"one bad entry does not stop the others",
       [](Core& c) {
         c.filterBy("a");
         c.clearParams({"nope", "fq"});
       },
       "q=*:*", "Parameter nope not found\n"},
      {"start that is no number stores nothing",
       [](Core& c) { c.limit("5", 10); }, "q=*:*", "Start must be an int\n"},
      {"rows that is no number", [](Core& c) { c.limit(1, "10"); }, "q=*:*",
       "Rows must be an int\n"},
      {"fields that are no list", [](Core& c) { c.limit(1, 10, "id"); },
       "q=*:*", "Fields must be a list\n"},
      {"empty field list leaves fl alone",
       [](Core& c) {
         // An empty list is not a request for no fields: the fl set before stays.
         c.limit(std::nullopt, std::nullopt, List{"id"});
         c.limit(std::nullopt, 10, List{});
       },
       "q=*:*&fl=id&rows=10", ""},
      {"start 0 is sent", [](Core& c) { c.limit(0, std::nullopt, List{"id"}); },
       "q=*:*&start=0&fl=id", ""},
      {"negative numbers", [](Core& c) { c.limit(-1, -2); },
       "q=*:*&start=-1&rows=-2", ""},
      {"only space and plus are escaped",
       [](Core& c) { c.filterBy("a%2Bb c&d=\"[x]\" caf\xc3\xa9"); },
       "q=*:*&fq=a%2Bb%20c&d=\"[x]\"%20caf\xc3\xa9", ""},
      {"arguments that hold no text",
       [](Core& c) {
         // A number, a list and a JSON object are all refused with the same message, and nothing
         // is stored.
         c.queryBy(5);
         c.sortBy(List{"a"});
         c.filterBy(nlohmann::ordered_json::object());
         c.defaultField(3);
       },
       "q=*:*",
       "Must supply a string\nMust supply a string\nMust supply a string\n"
       "Must supply a string\n"},
      {"default field is replaced in place",
       [](Core& c) {
         c.defaultField("title");
         c.limit(1);
         c.defaultField("body");
       },
       "q=*:*&df=body&start=1", ""},
      {"addParams stores anything, in order",
       [](Core& c) {
         // json.facet and facet.pivot already have places in the fresh set and keep them; custom
         // is new and goes last, though it was given second. The pivot list is sent as one
         // parameter per element, not joined by commas.
         c.addParams({{"json.facet", nlohmann::ordered_json{{"x", "terms"}}},
                      {"custom", "v"},
                      {"facet.pivot", List{"a", "b"}}});
       },
       "q=*:*&json.facet={\"x\":\"terms\"}&facet.pivot=a&facet.pivot=b&"
       "custom=v",
       ""},
      {"a list replaced by text is started anew",
       [](Core& c) {
         // The text "raw" replaces the filter list, and since text is no list to append to,
         // filterBy puts a new list in its place and "raw" is gone.
         c.addParams({{"fq", "raw"}});
         c.filterBy("a");
       },
       "q=*:*&fq=a", ""},
      {"clearQuery makes the set fresh",
       [](Core& c) {
         c.queryBy("a");
         c.limit(1, 2, List{"id"});
         c.addParams({{"facet.field", List{"f"}}});
         c.clearQuery();
       },
       "q=*:*", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream printed;
    Core core("http://127.0.0.1:8983/solr/analytics", printed);
    c.edit(core);
    EXPECT_EQ(c.query, core.query_string());
    EXPECT_EQ(c.printed, printed.str());
  }
}

TEST(Core, StartsWithTheFreshParameterSet) {
  const QueryParams fresh = Core::newQueryParams();
  std::vector<std::string> names;
  for (const auto& [name, value] : fresh) names.push_back(name);
  EXPECT_EQ((std::vector<std::string>{
                "q", "json.facet", "fq", "sort", "facet.query", "facet.field",
                "facet.range", "facet.interval", "facet.pivot"}),
            names);
  EXPECT_EQ(QueryParamValue(List{"*:*"}), *fresh.find("q"));
  EXPECT_EQ(QueryParamValue(nlohmann::ordered_json::object()),
            *fresh.find("json.facet"));
  std::ostringstream printed;
  EXPECT_EQ(fresh, Core("u", printed).queryParams);
}

TEST(Core, BuildsTheRequestUri) {
  std::ostringstream printed;
  Core core("http://127.0.0.1:8983/solr/analytics", printed);
  EXPECT_EQ("http://127.0.0.1:8983/solr/analytics/select?wt=json&q=*:*",
            core.request_uri());
  core.filterBy("_type:1");
  EXPECT_EQ(
      "http://127.0.0.1:8983/solr/analytics/select?wt=json&q=*:*&fq=_type:1"
      "&debug=true",
      core.request_uri("&debug=true"));
  EXPECT_EQ("http://h/solr/c/select?wt=json&q=*:*",
            Core("http://h/solr/c/", printed).request_uri());
}

TEST(Core, ReplacesAllInOrder) {
  EXPECT_EQ("a%20b%2Bc%2B%2B",
            Core::replaceAll("a b+c++", {{" ", "%20"}, {"+", "%2B"}}));
  // The pairs run one after another over the whole text, so a later pair sees what an earlier one
  // wrote: + becomes a space and then x. Within one pair, new text is not searched again, or
  // turning % into %25 would never end.
  EXPECT_EQ("x", Core::replaceAll("+", {{"+", " "}, {" ", "x"}}));
  EXPECT_EQ("%2520", Core::replaceAll("%20", {{"%", "%25"}}));
  EXPECT_EQ("", Core::replaceAll("", {{" ", "%20"}}));
}

}  // namespace
}  // namespace search
