#include "publish/check_list.h"

#include <gtest/gtest.h>

namespace publish {
namespace {

// A term's analysis written as "word@start-end ...|token@start-end ...".
AnalyzedTerm analysed(const std::string& words, const std::string& tokens) {
  const auto read = [](const std::string& text) {
    std::vector<Token> out;
    size_t i = 0;
    while (i < text.size()) {
      const size_t end = std::min(text.find(' ', i), text.size());
      const std::string t = text.substr(i, end - i);
      const size_t at = t.rfind('@');
      const size_t dash = t.find('-', at);
      out.push_back({t.substr(0, at), std::stoll(t.substr(at + 1, dash)),
                     std::stoll(t.substr(dash + 1))});
      i = end + 1;
    }
    return out;
  };
  return {read(words), read(tokens)};
}

std::string flags_of(const CheckedRule& c) {
  std::string out;
  for (const std::string& f : c.flags) out += (out.empty() ? "" : ",") + f;
  return out;
}

// Flags from analyses a field type could give, including what the test
// core's filters cannot show: a word split by a filter, a rule emptied
// whole, and mappings that differ only in direction.
TEST(CheckRules, FlagsEachRuleFromItsTermsAnalyses) {
  const std::vector<SynonymRule> rules = parse_synonym_rules(
      "the,a\n"
      "of the,for a\n"
      "wifi,wlan\n"
      "x => y\n"
      "y => x\n"
      "WLAN,wifi\n",
      "rules.txt");
  const std::vector<std::string> terms = distinct_terms(rules);
  ASSERT_EQ((std::vector<std::string>{"the", "a", "of the", "for a", "wifi",
                                      "wlan", "x", "y", "WLAN"}),
            terms);
  const std::vector<AnalyzedTerm> analysis = {
      analysed("the@0-3", ""),
      analysed("a@0-1", ""),
      analysed("of@0-2 the@3-6", ""),
      analysed("for@0-3 a@4-5", ""),
      analysed("wifi@0-4", "wi@0-2 fi@2-4"),
      analysed("wlan@0-4", "wlan@0-4"),
      analysed("x@0-1", "x@0-1"),
      analysed("y@0-1", "y@0-1"),
      analysed("WLAN@0-4", "wlan@0-4"),
  };
  std::vector<TermFindings> findings;
  for (const AnalyzedTerm& t : analysis) findings.push_back(find_in_term(t));
  const std::vector<CheckedRule> checked = check_rules(rules, terms, findings);
  const struct {
    const char* tokens;
    const char* flags;
  } want[] = {
      {", ", "lost-word"},
      {", ", "lost-word"},
      {"wi fi, wlan", "changed"},
      {"x => y", ""},
      {"y => x", ""},
      {"wlan, wi fi", "changed,same-as:3"},
  };
  ASSERT_EQ(std::size(want), checked.size());
  for (size_t i = 0; i < checked.size(); ++i) {
    SCOPED_TRACE(checked[i].rule->text);
    EXPECT_EQ(want[i].tokens, checked[i].tokens);
    EXPECT_EQ(want[i].flags, flags_of(checked[i]));
  }
}

}  // namespace
}  // namespace publish
