#include "publish/synonym_rules.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace publish {
namespace {

// Each rule as "LINE:left|left=>right|right".
std::string shown(const std::vector<SynonymRule>& rules) {
  std::string out;
  for (const SynonymRule& r : rules) {
    out += std::to_string(r.line) + ":";
    for (size_t i = 0; i < r.left.size(); ++i)
      out += (i ? "|" : "") + r.left[i];
    if (r.explicit_mapping()) out += "=>";
    for (size_t i = 0; i < r.right.size(); ++i) {
      out += (i ? "|" : "") + r.right[i];
    }
    out += " ";
  }
  return out;
}

TEST(SynonymRules, ReadsSolrsFormat) {
  const struct {
    const char* text;
    const char* rules;
  } cases[] = {
      {"sales report,salesreport\n", "1:sales report|salesreport "},
      {"# list\n\n  a b , ab  \r\nc => d\n", "3:a b|ab 4:c=>d "},
      {"i-pod, i pod => ipod\n", "1:i-pod|i pod=>ipod "},
      {"a\\,b,ab", "1:a,b|ab "},
      {"a\\=>b,c", "1:a=>b|c "},
      {"back\\\\slash,x\n", "1:back\\slash|x "},
      {"single\n", "1:single "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.rules, shown(parse_synonym_rules(c.text, "list")));
  }
}

TEST(SynonymRules, RefusesALineSolrWouldRefuseNamingIt) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"ok,fine\na => b => c\n", "syn.txt line 2: more than one \"=>\""},
      {"a,,b\n", "syn.txt line 1: an empty term"},
      {"a,b,\n", "syn.txt line 1: an empty term"},
      {"=> b\n", "syn.txt line 1: an empty term"},
      {"a =>\n", "syn.txt line 1: an empty term"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parse_synonym_rules(c.text, "syn.txt");
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(c.message, std::string(e.what()));
    }
  }
}

}  // namespace
}  // namespace publish
