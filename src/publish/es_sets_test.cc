#include "publish/es_sets.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

namespace publish {
namespace {

std::string numbered_rules(int n) {
  std::string text = "# a comment\n";
  for (int i = 0; i < n; ++i) {
    text += "w" + std::to_string(i) + " x,w" + std::to_string(i) + "x\n";
  }
  return text;
}

// Every rule in exactly one body, none over the bound, ids stable.
TEST(EsSets, CutTheRulesIntoBodiesOfAtMostMaxRules) {
  const struct {
    int rules;
    size_t max_rules;
    size_t bodies;
  } cases[] = {
      {0, 3, 0}, {1, 3, 1}, {3, 3, 1}, {4, 3, 2}, {7, 3, 3}, {10, 10000, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rules) + " rules, " +
                 std::to_string(c.max_rules) + " a body");
    const std::vector<SynonymRule> rules =
        parse_synonym_rules(numbered_rules(c.rules), "l");
    size_t repeats = 9;
    const std::vector<std::string> bodies =
        es_set_bodies(rules, c.max_rules, &repeats);
    EXPECT_EQ(0u, repeats);
    ASSERT_EQ(c.bodies, bodies.size());
    std::multiset<std::string> texts;
    std::set<std::string> ids;
    for (const std::string& body : bodies) {
      const nlohmann::json json = nlohmann::json::parse(body);
      const nlohmann::json& set = json.at("synonyms_set");
      EXPECT_LE(set.size(), c.max_rules);
      for (const nlohmann::json& rule : set) {
        texts.insert(rule.at("synonyms").get<std::string>());
        ids.insert(rule.at("id").get<std::string>());
        EXPECT_EQ(rule_id(rule.at("synonyms").get<std::string>()),
                  rule.at("id").get<std::string>());
      }
    }
    std::multiset<std::string> expected;
    for (const SynonymRule& r : rules) expected.insert(r.text);
    EXPECT_EQ(expected, texts);
    EXPECT_EQ(rules.size(), ids.size());
  }
}

TEST(EsSets, GiveEachRuleTheSameIdEveryRunAndARepeatNone) {
  // Fixed values: an id must not change between releases either.
  EXPECT_EQ("efe503f97d55c44b", rule_id("sales report, salesreport"));
  EXPECT_EQ("cbf29ce484222325", rule_id(""));
  size_t repeats = 0;
  const std::vector<std::string> bodies = es_set_bodies(
      parse_synonym_rules("a,b\nc => d\na,b\n", "l"), 10, &repeats);
  EXPECT_EQ(1u, repeats);
  ASSERT_EQ(1u, bodies.size());
  EXPECT_EQ(R"({"synonyms_set":[{"id":")" + rule_id("a,b") +
                R"(","synonyms":"a,b"},{"id":")" + rule_id("c => d") +
                R"(","synonyms":"c => d"}]})",
            bodies[0]);
}

// FNV-1a over the text's bytes taken as unsigned: any byte beyond ASCII
// (every byte of "é", "€", an emoji) would change the id if taken as
// signed. "a" and "foobar" are the reference vectors of the hash.
TEST(EsSets, IdsAreFnv1aOverTheUnsignedBytes) {
  const struct {
    const char* text;
    const char* id;
  } cases[] = {
      {"a", "af63dc4c8601ec8c"},
      {"foobar", "85944171f73967e8"},
      {"caf\xC3\xA9,cafe", "d4b805ee65de09ea"},
      {"\xE2\x82\xAC => euro", "e37bf9ba038117e3"},
      {"\xF0\x9F\x98\x80,smile", "2ba7155c2fd86300"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.id, rule_id(c.text));
  }
}

}  // namespace
}  // namespace publish
