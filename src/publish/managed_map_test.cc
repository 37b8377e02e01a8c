#include "publish/managed_map.h"

#include <gtest/gtest.h>

#include "base/zookeeper_limit.h"

namespace publish {
namespace {

TEST(ManagedMap, KeepsEquivalencesTwoWayAndMappingsOneWay) {
  const struct {
    const char* list;
    const char* json;
  } cases[] = {
      {"sales report,salesreport\n",
       R"({"sales report":["sales report","salesreport"],)"
       R"("salesreport":["sales report","salesreport"]})"},
      {"salesreport => sales report\n", R"({"salesreport":["sales report"]})"},
      {"i-pod, i pod => ipod\n", R"({"i pod":["ipod"],"i-pod":["ipod"]})"},
      // Rules that share a term add up, without repeats.
      {"a,b\na,c\nb,a\n", R"({"a":["a","b","c"],"b":["a","b"],"c":["a","c"]})"},
      {"say \"hi\"\\, now,x\n",
       R"({"say \"hi\", now":["say \"hi\", now","x"],"x":["say \"hi\", now","x"]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(c.json,
              compact_json(managed_map(parse_synonym_rules(c.list, "l"))));
  }
}

TEST(ManagedMap, MergesAsAPutDoes) {
  ManagedMap into = {{"a", {"a", "b"}}, {"x", {"y"}}};
  merge_into({{"a", {"c", "a"}}, {"z", {"z"}}}, &into);
  EXPECT_EQ(R"({"a":["a","b","c"],"x":["y"],"z":["z"]})", compact_json(into));
}

TEST(ManagedMap, EstimatesTheStoredFormAboveWhatSolrWrites) {
  // 997,465 compact bytes were stored as 1,125,652 pretty-printed ones.
  EXPECT_GT(stored_size_estimate(997465), 1125652u);
  EXPECT_GT(stored_size_estimate(997465), base::kZooKeeperNodeLimit);
  EXPECT_LT(stored_size_estimate(800000), base::kZooKeeperNodeLimit);
}

}  // namespace
}  // namespace publish
