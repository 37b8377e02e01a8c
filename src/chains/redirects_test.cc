#include "chains/redirects.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>

#include "chains/bands.h"
#include "chains/chain_search.h"
#include "support/closed_port.h"
#include "support/fake_docs_site.h"
#include "support/temp_dir.h"

namespace chains {
namespace {

using testsupport::FakeDocsSite;
using testsupport::read_file;
using testsupport::write_file;

// Runs each test in a fresh working directory, where the cache file lives.
class AdjustKeys : public testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(old_cwd_); }

  // Runs adjustKeys over `bands` and gives the bands afterwards.
  std::string adjust(const Bands& bands, const std::string& prefix) {
    chains_.filteredMappings = bands;
    chains_.adjustKeys(prefix);
    return bands_json(chains_.filteredMappings);
  }

  static FakeDocsSite::Answer redirect(int status, const std::string& to,
                                       const std::string& name = "Location") {
    FakeDocsSite::Answer a;
    a.status = status;
    a.headers = name + ": " + to + "\r\n";
    return a;
  }
  static FakeDocsSite::Answer bare(int status) {
    FakeDocsSite::Answer a;
    a.status = status;
    return a;
  }
  static FakeDocsSite::Answer dropped() {
    FakeDocsSite::Answer a;
    a.drop = true;
    return a;
  }

  testsupport::TempDir dir_;
  std::filesystem::path old_cwd_;
  std::ostringstream printed_;
  search::Core core_{"http://127.0.0.1:1/unused", printed_};
  chainSearch chains_{core_};
};

TEST_F(AdjustKeys, ResolvesTheWorkedExample) {
  FakeDocsSite site;
  site.set("p=5",
           redirect(301, "https://docs.example.com/halvane/v11/article?p=9"));
  site.set("p=6", dropped());
  site.set("p=7", bare(302));
  write_file("redirects.json", R"({"p=1": "p=1", "p=2": "p=3", "p=4": null})");
  const Bands bands = {{"conceptTerms",
                        {{"p=1", {"a"}},
                         {"p=2", {"b"}},
                         {"p=3", {"c"}},
                         {"p=4", {"d"}},
                         {"p=5", {"e"}},
                         {"p=6", {"f"}},
                         {"p=7", {"g"}}}}};
  // p=6 got no answer: it stays as it is and is asked about again later.
  EXPECT_EQ(R"({"conceptTerms": {"p=1": ["a"], "p=6": ["f"], "p=9": ["e"], )"
            R"("p=3": ["c", "b"]}})",
            adjust(bands, site.prefix()));
  EXPECT_EQ(R"({"p=1": "p=1", "p=2": "p=3", "p=4": null, "p=3": "p=3", )"
            R"("p=5": "p=9", "p=7": null})",
            read_file("redirects.json"));
  EXPECT_EQ(1u, chains_.tallies.unchecked_keys.count);
  EXPECT_EQ((std::vector<std::string>{
                "/halvane/v11/article?p=3", "/halvane/v11/article?p=5",
                "/halvane/v11/article?p=6", "/halvane/v11/article?p=7"}),
            site.targets());

  // A second call asks about the key the first one produced and the one
  // that got no answer, and only those.
  adjust(chains_.filteredMappings, site.prefix());
  const std::vector<std::string> targets = site.targets();
  EXPECT_EQ((std::vector<std::string>{"/halvane/v11/article?p=6",
                                      "/halvane/v11/article?p=9"}),
            std::vector<std::string>(targets.begin() + 4, targets.end()));
}

TEST_F(AdjustKeys, MovesOnRedirectStatusesOnly) {
  const struct {
    FakeDocsSite::Answer answer;
    std::string band;
    std::string cached;
  } cases[] = {
      {redirect(301, "/a?p=2"), R"({"p=2": ["t"]})", R"("p=2")"},
      {redirect(399, "/a?p=2"), R"({"p=2": ["t"]})", R"("p=2")"},
      {redirect(300, "/a?p=2"), R"({"p=1": ["t"]})", R"("p=1")"},
      {redirect(400, "/a?p=2"), R"({"p=1": ["t"]})", R"("p=1")"},
      {bare(200), R"({"p=1": ["t"]})", R"("p=1")"},
      {bare(404), R"({"p=1": ["t"]})", R"("p=1")"},
      {bare(500), R"({"p=1": ["t"]})", ""},
      {bare(503), R"({"p=1": ["t"]})", ""},
      {bare(429), R"({"p=1": ["t"]})", ""},
      {bare(599), R"({"p=1": ["t"]})", ""},
      {dropped(), R"({"p=1": ["t"]})", ""},
      {redirect(302, "/a?p=2", "location"), R"({"p=2": ["t"]})", R"("p=2")"},
      {redirect(302, "/a?p=2", "LOCATION"), R"({"p=2": ["t"]})", R"("p=2")"},
      // The first "p=" counts, and "p=1&p=2" is no article key: the key
      // stays and is asked about again.
      {redirect(302, "/article?ap=1&p=2"), R"({"p=1": ["t"]})", ""},
      {redirect(302, "/article?p=1"), R"({"p=1": ["t"]})", R"("p=1")"},
      {redirect(302, "/article/other"), "{}", "null"},
      {bare(302), "{}", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.headers + std::to_string(c.answer.status));
    std::filesystem::remove("redirects.json");
    FakeDocsSite site;
    site.set("p=1", c.answer);
    EXPECT_EQ(R"({"conceptTerms": )" + c.band + "}",
              adjust({{"conceptTerms", {{"p=1", {"t"}}}}}, site.prefix()));
    // "" for a transient answer: nothing cached, the key counted.
    EXPECT_EQ(c.cached.empty() ? "{}" : R"({"p=1": )" + c.cached + "}",
              read_file("redirects.json"));
    EXPECT_EQ(c.cached.empty() ? 1u : 0u, chains_.tallies.unchecked_keys.count);
  }
}

TEST_F(AdjustKeys, AsksOncePerKeyAndUnitesListsThatMeet) {
  FakeDocsSite site;
  site.set("p=1", redirect(301, "/a?p=9"));
  site.set("p=2", redirect(301, "/a?p=9"));
  const Bands bands = {
      {"conceptTermsLowFreq",
       {{"p=1", {"a", "b"}}, {"p=2", {"b", "c"}}, {"p=9", {"c", "d"}}}},
      {"conceptTermsHighFreq", {{"p=1", {"x"}}, {"p=3", {"y"}}}},
  };
  EXPECT_EQ(R"({"conceptTermsLowFreq": {"p=9": ["c", "d", "a", "b"]}, )"
            R"("conceptTermsHighFreq": {"p=3": ["y"], "p=9": ["x"]}})",
            adjust(bands, site.prefix()));
  EXPECT_EQ(4u, site.targets().size()) << "p=1, p=2, p=9 and p=3 once each";
}

TEST_F(AdjustKeys, SendsNoRequestForCachedKeysOrEmptyBands) {
  FakeDocsSite site;
  write_file("redirects.json", R"({"p=1":"p=1","p=2":null,"x":"p=7"})");
  EXPECT_EQ(R"({"a": {"p=1": ["t"]}, "b": {}})",
            adjust({{"a", {{"p=1", {"t"}}, {"p=2", {"u"}}}}, {"b", {}}},
                   site.prefix()));
  EXPECT_EQ("{}", adjust({}, site.prefix()));
  EXPECT_TRUE(site.targets().empty());
  EXPECT_EQ(R"({"p=1": "p=1", "p=2": null, "x": "p=7"})",
            read_file("redirects.json"));
}

TEST_F(AdjustKeys, EncodesWhatMayNotStandInAUrl) {
  FakeDocsSite site;
  adjust({{"conceptTerms", {{"p=a b#c\xc3\xa9\"", {"t"}}}}}, site.prefix());
  EXPECT_EQ(
      (std::vector<std::string>{"/halvane/v11/article?p=a%20b%23c%C3%A9%22"}),
      site.targets());
}

TEST_F(AdjustKeys, KeepsKeysWhenTheSiteRefusesConnections) {
  const std::string prefix =
      "http://127.0.0.1:" + std::to_string(testsupport::closed_port()) + "/a?";
  write_file("redirects.json", R"({"p=2": "p=3"})");
  EXPECT_EQ(
      R"({"conceptTerms": {"p=1": ["t"], "p=3": ["u"]}})",
      adjust({{"conceptTerms", {{"p=1", {"t"}}, {"p=2", {"u"}}}}}, prefix));
  EXPECT_EQ(R"({"p=2": "p=3"})", read_file("redirects.json"));
  EXPECT_EQ(1u, chains_.tallies.unchecked_keys.count);
  EXPECT_EQ(prefix + "p=1: ",
            chains_.tallies.unchecked_keys.first.substr(0, prefix.size() + 5));
}

TEST_F(AdjustKeys, RejectsABadCacheBeforeTouchingAnyBand) {
  FakeDocsSite site;
  const Bands bands = {{"conceptTerms", {{"p=1", {"t"}}}}};
  for (const std::string bad :
       {"", "not json", "[]", R"({"p=1": 5})", R"({"p=1": ["p=2"]})",
        R"({"p=1": "p=1", "p=1": null})"}) {
    SCOPED_TRACE(bad);
    write_file("redirects.json", bad);
    chains_.filteredMappings = bands;
    EXPECT_THROW(chains_.adjustKeys(site.prefix()), std::runtime_error);
    EXPECT_EQ(bands, chains_.filteredMappings);
    EXPECT_EQ(bad, read_file("redirects.json"));
  }
  std::filesystem::remove("redirects.json");
  std::filesystem::create_directory("redirects.json");
  chains_.filteredMappings = bands;
  EXPECT_THROW(chains_.adjustKeys(site.prefix()), std::runtime_error);
  EXPECT_TRUE(site.targets().empty());
}

TEST_F(AdjustKeys, NeedsTheDocumentationSiteOnlyToAsk) {
  write_file("redirects.json", R"({"p=1": "p=1"})");
  chains_.filteredMappings = {{"conceptTerms", {{"p=1", {"t"}}}}};
  chains_.adjustKeys();  // all cached: no request, no prefix needed
  chains_.filteredMappings = {{"conceptTerms", {{"p=2", {"t"}}}}};
  EXPECT_THROW(chains_.adjustKeys(), std::runtime_error);

  FakeDocsSite site;
  std::string base = site.prefix();
  base.resize(base.find("/halvane"));
  chains_.documentationBaseUrl = base;
  chains_.adjustKeys();
  EXPECT_EQ((std::vector<std::string>{"/halvane/v11/article?p=2"}),
            site.targets());
}

// HEAD requests answered one by one by `answer`, each URI recorded in
// `*asked`.
HeadRequests one_by_one(
    std::function<http::Response(const std::string&)> answer,
    std::vector<std::string>* asked) {
  return [answer, asked](const std::vector<std::string>& uris,
                         const http::AnswerProgress& on_answer) {
    std::vector<http::Response> answers;
    for (const std::string& uri : uris) {
      asked->push_back(uri);
      answers.push_back(answer(uri));
      if (on_answer) on_answer(answers.size());
    }
    return answers;
  };
}

http::Response status(long code) {
  http::Response r;
  r.status = code;
  return r;
}

// The free function, with the HEAD requests and the prefix handed in.
TEST(ResolveKeys, AsksThroughTheGivenRequestsWithThePrefixWorkedOutOnce) {
  RedirectCache cache = {{"p=1", "p=1"}, {"p=2", std::nullopt}};
  std::vector<std::string> asked;
  const HeadRequests heads = one_by_one(
      [](const std::string& uri) {
        http::Response r = status(200);
        if (uri.ends_with("p=3")) {
          r.status = 301;
          r.headers = {{"location", "/x?p=1"}};
        }
        return r;
      },
      &asked);
  int prefixes = 0;
  const KeyPrefix prefix = [&] {
    ++prefixes;
    return std::string("site/");
  };
  std::vector<std::pair<size_t, size_t>> progress;
  const Bands bands = {
      {"low", {{"p=1", {"a"}}, {"p=2", {"b"}}, {"p=3", {"c", "a"}}}},
      {"high", {{"p=4", {"d"}}, {"p=3", {"e"}}}},
  };
  const Bands resolved = resolve_keys(
      bands, &cache, heads, prefix,
      [&](size_t done, size_t all) { progress.emplace_back(done, all); });
  EXPECT_EQ(R"({"low": {"p=1": ["a", "c"]}, "high": {"p=4": ["d"], )"
            R"("p=1": ["e"]}})",
            bands_json(resolved));
  EXPECT_EQ((std::vector<std::string>{"site/p=3", "site/p=4"}), asked);
  EXPECT_EQ(1, prefixes);
  // Three keys the cache settles, then one per answer.
  EXPECT_EQ((std::vector<std::pair<size_t, size_t>>{{4, 5}, {5, 5}}), progress);
  EXPECT_EQ((RedirectCache{{"p=1", "p=1"},
                           {"p=2", std::nullopt},
                           {"p=3", "p=1"},
                           {"p=4", "p=4"}}),
            cache);
}

TEST(ResolveKeys, KeepsKeysWithoutASettlingAnswerAndCachesNothingForThem) {
  http::Response refused;
  refused.error = "Couldn't connect to server";
  const struct {
    const char* name;
    http::Response answer;
    std::string first;
  } cases[] = {
      {"no answer", refused,
       "http://u:***@site/p=2%20x: Couldn't connect to server"},
      {"429", status(429), "http://u:***@site/p=2%20x: status 429"},
      {"500", status(500), "http://u:***@site/p=2%20x: status 500"},
      {"503", status(503), "http://u:***@site/p=2%20x: status 503"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RedirectCache cache = {{"p=1", "p=9"}};
    std::vector<std::string> asked;
    const HeadRequests heads = one_by_one(
        [&](const std::string& uri) {
          return uri.ends_with("p=2 x") || uri.ends_with("p=3") ? c.answer
                                                                : status(200);
        },
        &asked);
    KeyTally tally;
    const Bands resolved = resolve_keys(
        {{"low", {{"p=1", {"a"}}, {"p=2 x", {"b"}}, {"p=4", {"d"}}}},
         {"high", {{"p=2 x", {"c"}}, {"p=3", {"e"}}}}},
        &cache, heads, [] { return std::string("http://u:secret@site/"); },
        nullptr, &tally);
    const UncheckedKeys& unchecked = tally.unchecked;
    EXPECT_EQ(R"({"low": {"p=2 x": ["b"], "p=4": ["d"], "p=9": ["a"]}, )"
              R"("high": {"p=2 x": ["c"], "p=3": ["e"]}})",
              bands_json(resolved));
    EXPECT_EQ((RedirectCache{{"p=1", "p=9"}, {"p=4", "p=4"}}), cache);
    EXPECT_EQ(3u, asked.size()) << "p=2 x is asked about once";
    EXPECT_EQ(2u, unchecked.count);
    EXPECT_EQ(c.first, unchecked.first);
  }
}

// Every distinct key counts once, in one outcome; a key that both bands
// hold is asked once and counted once.
TEST(ResolveKeys, TalliesWhatBecameOfEachDistinctKey) {
  RedirectCache cache = {
      {"p=1", "p=1"}, {"p=2", "p=20"}, {"p=3", std::nullopt}};
  http::Response to_40 = status(301);
  to_40.headers = {{"Location", "?p=40"}};
  http::Response to_self = status(301);
  to_self.headers = {{"Location", "?p=9"}};
  const std::map<std::string, http::Response> answers = {
      {"p=4", to_40},        {"p=5", status(302)}, {"p=6", status(404)},
      {"p=7", status(404)},  {"p=8", status(410)}, {"p=9", to_self},
      {"p=10", status(500)}, {"p=11", status(200)}};
  std::vector<std::string> asked;
  const HeadRequests heads = one_by_one(
      [&](const std::string& uri) {
        return answers.at(uri.substr(uri.find("p=")));
      },
      &asked);
  const Bands bands = {
      {"low",
       {{"p=1", {"a"}},
        {"p=2", {"a"}},
        {"p=3", {"a"}},
        {"p=4", {"a"}},
        {"p=5", {"a"}},
        {"p=6", {"a"}}}},
      {"high",
       {{"p=6", {"b"}},
        {"p=7", {"b"}},
        {"p=8", {"b"}},
        {"p=9", {"b"}},
        {"p=10", {"b"}},
        {"p=11", {"b"}},
        {"p=1", {"b"}},
        {"p=4", {"b"}}}},
  };
  KeyTally tally;
  tally.moved = 99;  // a tally is set afresh
  resolve_keys(
      bands, &cache, heads, [] { return std::string("s?"); }, nullptr, &tally);
  EXPECT_EQ(11u, tally.keys);
  EXPECT_EQ(2u, tally.moved) << "p=2 by the cache, p=4 by the site";
  EXPECT_EQ(2u, tally.dropped) << "p=3 by the cache, p=5 by the site";
  EXPECT_EQ(2u, tally.not_found) << "p=6 and p=7";
  EXPECT_EQ(4u, tally.unchanged) << "p=1, p=8, p=9 and p=11";
  EXPECT_EQ(1u, tally.unchecked.count) << "p=10";
  EXPECT_EQ(3u, tally.from_cache);
  EXPECT_EQ(tally.keys, tally.moved + tally.dropped + tally.not_found +
                            tally.unchanged + tally.unchecked.count);
  EXPECT_EQ(tally.keys - tally.from_cache, asked.size());
  EXPECT_EQ("s?p=4", tally.first_asked);
  EXPECT_EQ(
      "11 keys: 2 moved, 2 dropped, 2 not found (404), 4 unchanged, 1 not "
      "checked; 3 answered from the cache",
      key_summary(tally));
  tally.keys = 1;
  EXPECT_EQ(0u, key_summary(tally).find("1 key: "));
}

// The default prefix joins the setting and the path with one slash, however
// the setting ends; a given prefix is the user's and is used as it is.
TEST(ArticlePrefix, JoinsTheSiteAndThePathWithOneSlash) {
  const struct {
    std::optional<std::string> prefix;
    std::string base;
    std::string expected;
  } cases[] = {
      {std::nullopt, "https://docs", "https://docs/halvane/v11/article?"},
      {std::nullopt, "https://docs/", "https://docs/halvane/v11/article?"},
      {std::nullopt, "https://docs//", "https://docs/halvane/v11/article?"},
      {std::nullopt, "https://docs/base/",
       "https://docs/base/halvane/v11/article?"},
      {"https://docs//x?", "https://docs", "https://docs//x?"},
      {"https://docs/articlep=", "https://docs", "https://docs/articlep="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    EXPECT_EQ(c.expected, article_prefix(c.prefix, c.base)());
  }
}

TEST(ResolveKeys, NeedsNoPrefixWhenTheCacheAnswersEveryKey) {
  RedirectCache cache = {{"p=1", "p=1"}};
  const HeadRequests head =
      [](const std::vector<std::string>&,
         const http::AnswerProgress&) -> std::vector<http::Response> {
    throw std::logic_error("asked");
  };
  const KeyPrefix no_site = article_prefix(std::nullopt, std::nullopt);
  const Bands bands = {{"conceptTerms", {{"p=1", {"t"}}}}};
  EXPECT_EQ(bands, resolve_keys(bands, &cache, head, no_site));
  EXPECT_THROW(
      resolve_keys({{"conceptTerms", {{"p=2", {"t"}}}}}, &cache, head, no_site),
      std::runtime_error);
  EXPECT_EQ(1u, cache.size());
  EXPECT_EQ("given", article_prefix("given", "https://docs")());
  EXPECT_EQ("https://docs/halvane/v11/article?",
            article_prefix(std::nullopt, "https://docs")());
}

// Keys that lead back to themselves, through the cache or through fresh
// answers, stay with their terms; a key that only leads into a cycle, or
// along a chain, moves one step as any key does.
TEST(ResolveKeys, LeavesTheKeysOfARedirectCycleAsTheyWere) {
  const struct {
    const char* name;
    RedirectCache cache;
    std::map<std::string, std::string> locations;  // key -> Location
    std::string band;
    RedirectCache cache_after;
    std::vector<std::vector<std::string>> cycles;
  } cases[] = {
      {"two through the cache",
       {{"p=1", "p=2"}, {"p=2", "p=1"}},
       {},
       R"({"b": {"p=1": ["a"], "p=2": ["b"]}})",
       {{"p=1", "p=2"}, {"p=2", "p=1"}},
       {{"p=1", "p=2"}}},
      {"three through the cache",
       {{"p=1", "p=2"}, {"p=2", "p=3"}, {"p=3", "p=1"}},
       {},
       R"({"b": {"p=1": ["a"], "p=2": ["b"]}})",
       {{"p=1", "p=2"}, {"p=2", "p=3"}, {"p=3", "p=1"}},
       {{"p=1", "p=2", "p=3"}}},
      {"closed by an answer, which is not cached",
       {{"p=2", "p=1"}},
       {{"p=1", "?p=2"}},
       R"({"b": {"p=1": ["a"], "p=2": ["b"]}})",
       {{"p=2", "p=1"}},
       {{"p=1", "p=2"}}},
      {"two answers",
       {},
       {{"p=1", "?p=2"}, {"p=2", "?p=1"}},
       R"({"b": {"p=1": ["a"], "p=2": ["b"]}})",
       {},
       {{"p=1", "p=2"}}},
      {"a chain moves one step",
       {{"p=1", "p=2"}, {"p=2", "p=3"}},
       {},
       R"({"b": {"p=2": ["a"], "p=3": ["b"]}})",
       {{"p=1", "p=2"}, {"p=2", "p=3"}},
       {}},
      {"into a cycle it is not part of",
       {{"p=1", "p=2"}, {"p=2", "p=3"}, {"p=3", "p=2"}},
       {},
       R"({"b": {"p=2": ["b", "a"]}})",
       {{"p=1", "p=2"}, {"p=2", "p=3"}, {"p=3", "p=2"}},
       {{"p=2", "p=3"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RedirectCache cache = c.cache;
    std::vector<std::string> asked;
    const HeadRequests heads = one_by_one(
        [&](const std::string& uri) {
          http::Response r = status(301);
          r.headers = {{"Location", c.locations.at(uri.substr(2))}};
          return r;
        },
        &asked);
    KeyTally tally;
    const Bands resolved = resolve_keys(
        {{"b", {{"p=1", {"a"}}, {"p=2", {"b"}}}}}, &cache, heads,
        [] { return std::string("s?"); }, nullptr, &tally);
    EXPECT_EQ(c.band, bands_json(resolved));
    EXPECT_EQ(c.cache_after, cache);
    EXPECT_EQ(c.cycles, tally.cycles);
    EXPECT_EQ(tally.keys, tally.moved + tally.dropped + tally.not_found +
                              tally.unchanged + tally.unchecked.count +
                              tally.in_cycle);
    EXPECT_EQ(0u, tally.unchecked.count);
  }
}

// A cache value that is no article key is left out, so its key is asked
// about again; one that names its own key stays, whatever its form.
TEST(ParseRedirectCache, LeavesOutValuesThatAreNoArticleKeys) {
  LeftOutEntries left_out;
  const RedirectCache cache = parse_redirect_cache(
      R"({"p=1": "", "p=2": "conceptTermsHighFreq", "p=3": "p=3", )"
      R"("p=4 x": "p=4 x", "p=5": "p=6\r\n", "p=7": null, "p=8": "p=9"})",
      "c.json", &left_out);
  EXPECT_EQ((RedirectCache{{"p=3", "p=3"},
                           {"p=4 x", "p=4 x"},
                           {"p=7", std::nullopt},
                           {"p=8", "p=9"}}),
            cache);
  EXPECT_EQ(3u, left_out.count);
  EXPECT_EQ("'p=1' -> ''", left_out.first);
}

}  // namespace
}  // namespace chains
