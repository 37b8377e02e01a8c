// Progress and summary lines appear on a terminal, and only there; what
// became of the article keys is told everywhere.

#include <gtest/gtest.h>
#include <stdio.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/binary_test.h"

namespace {

// Runs the binary in `dir` under a pseudo-terminal (util-linux `script`),
// which merges standard output and standard error.
std::string run_on_terminal(const fs::path& dir, const std::string& args) {
  const std::string command = "cd '" + dir.string() +
                              "' && script -qec \"'" SEARCH_VOCAB_BIN "' " +
                              args + "\" /dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  EXPECT_EQ(0, ::pclose(pipe)) << out;
  return out;
}

std::vector<std::string> chain_events() {
  return {event("s1", 1, 2, "backup", "0"), event("s1", 2, 2, "restore", "0"),
          event("s1", 3, 2, "restore", "1", "/a?p=1"),
          event("s2", 4, 2, "backup", "0"),
          event("s2", 5, 2, "restore", "2", "/a?p=1")};
}

TEST(Progress, ShowsStagesAndASummaryOnATerminalOnly) {
  testsupport::FakeSolr solr(chain_events());
  testsupport::FakeDocsSite site;
  const struct {
    const char* name;
    std::string args;
    std::vector<std::string> expected;
  } cases[] = {
      {"buildphrase",
       "buildphrase corpus.txt s.txt p.txt",
       {"search-vocab: [", "] reading corpus.txt",
        "] cleaning and counting 0.0 MB", "] scoring pairs: 4 tokens",
        "] wrote 2 pairs to s.txt and p.txt"}},
      {"create_search_chains",
       "create_search_chains " + solr.core_url() + " out.json 0 2 10",
       {"] page 1: 5 of 5 events, ", " events/s, about 0 s left",
        "Searched all current entries",
        "] wrote out.json (conceptTermsLowFreq: 1 articles, 2 terms; "
        "conceptTermsHighFreq: 0 articles, 0 terms)"}},
      {"resolve_redirects",
       "resolve_redirects map.json " + site.prefix(),
       {"] checked 2 of 2 article keys",
        "] wrote map.json (conceptTerms: 2 articles, 2 terms)",
        "] 2 keys: 0 moved, 0 dropped, 0 not found (404), 2 unchanged, 0 not "
        "checked; 0 answered from the cache"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir.path() / "corpus.txt", "Sales report. Sales report.");
    write_file(dir.path() / "map.json",
               R"({"conceptTerms": {"p=1": ["a"], "p=2": ["b"]}})");
    const std::string shown = run_on_terminal(dir.path(), c.args);
    for (const std::string& part : c.expected) {
      EXPECT_NE(std::string::npos, shown.find(part)) << part << "\n" << shown;
    }
    // Not a terminal: nothing but the command's own output.
    TempDir quiet;
    write_file(quiet.path() / "corpus.txt", "Sales report. Sales report.");
    write_file(quiet.path() / "map.json",
               R"({"conceptTerms": {"p=1": ["a"], "p=2": ["b"]}})");
    std::vector<std::string> args;
    for (size_t from = 0; from < c.args.size();) {
      const size_t end = std::min(c.args.find(' ', from), c.args.size());
      args.push_back(c.args.substr(from, end - from));
      from = end + 1;
    }
    const testsupport::RunResult r =
        testsupport::run_binary(SEARCH_VOCAB_BIN, args, quiet.path());
    EXPECT_EQ(0, r.status);
    // What became of the keys is told in a scheduled job's log too.
    EXPECT_EQ(std::string(c.name) == "resolve_redirects"
                  ? "search-vocab: 2 keys: 0 moved, 0 dropped, 0 not found "
                    "(404), 2 unchanged, 0 not checked; 0 answered from the "
                    "cache\n"
                  : "",
              r.err);
    EXPECT_EQ(std::string(c.name) == "create_search_chains"
                  ? "Searched all current entries\n"
                  : "",
              r.out);
  }
}

// 60,000 distinct words of five letters: every pair is new and kept, and
// the synonym list takes about 1.4 MB.
std::string corpus_of_distinct_pairs() {
  std::string text;
  for (int i = 0; i < 60000; ++i) {
    std::string w = "w";
    for (int n = i, k = 0; k < 4; ++k, n /= 26) w += char('a' + n % 26);
    text += w + (i % 10 == 9 ? "\n" : " ");
  }
  return text;
}

TEST(Progress, WarnsOfASynonymListAboveOneMebibyteOnATerminalOnly) {
  TempDir dir;
  write_file(dir.path() / "corpus.txt", corpus_of_distinct_pairs());
  const std::string shown =
      run_on_terminal(dir.path(), "buildphrase corpus.txt s.txt p.txt");
  const size_t size = fs::file_size(dir.path() / "s.txt");
  ASSERT_GT(size, 1u << 20);
  ASSERT_LT(size, 1000u * 1000u * 1000u);
  const std::string digits = std::to_string(size);
  const std::string grouped = digits.substr(0, digits.size() - 6) + "," +
                              digits.substr(digits.size() - 6, 3) + "," +
                              digits.substr(digits.size() - 3);
  EXPECT_NE(std::string::npos, shown.find("] warning: s.txt holds " + grouped +
                                          " bytes, more than the 1 MiB"))
      << shown;
  EXPECT_NE(std::string::npos, shown.find("--top N")) << shown;
  // Cut below the limit: no warning.
  const std::string cut = run_on_terminal(
      dir.path(), "buildphrase --top 1000 corpus.txt s2.txt p2.txt");
  EXPECT_EQ(std::string::npos, cut.find("warning")) << cut;
  // Not a terminal: nothing.
  const testsupport::RunResult r = testsupport::run_binary(
      SEARCH_VOCAB_BIN, {"buildphrase", "corpus.txt", "s3.txt", "p3.txt"},
      dir.path());
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.err);
}

// --verbose shows the stages and the last line off a terminal too, with
// counts in groups of three digits.
TEST(Progress, ShowsStagesOffATerminalWithVerbose) {
  TempDir dir;
  std::string corpus;
  for (int i = 0; i < 600; ++i) corpus += "sales report\n";
  write_file(dir.path() / "corpus.txt", corpus);
  const testsupport::RunResult r = testsupport::run_binary(
      SEARCH_VOCAB_BIN,
      {"buildphrase", "--verbose", "corpus.txt", "s.txt", "p.txt"}, dir.path());
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ("", r.out);
  for (const std::string part :
       {"search-vocab: [", "] reading corpus.txt\n",
        "] scoring pairs: 1,200 tokens, 2 distinct words\n",
        "] wrote 2 pairs to s.txt and p.txt\n"}) {
    EXPECT_NE(std::string::npos, r.err.find(part)) << part << "\n" << r.err;
  }
  EXPECT_EQ("sales report\nreport sales\n",
            testsupport::read_file(dir.path() / "p.txt"));
}

// The first line comes before the first request is answered (here a 500,
// asked again after half a second), the total as soon as an answer is in.
TEST(Progress, TellsWhatIsReadBeforeTheFirstAnswer) {
  testsupport::FakeSolr solr(chain_events());
  solr.failures = 1;
  const std::string url = "http://reader:s3cret@" + solr.core_url().substr(7);
  TempDir dir;
  const std::string shown = run_on_terminal(
      dir.path(), "create_search_chains " + url + " out.json 0 2 10");
  const std::string in_order[] = {
      "search-vocab: [   0.0 s] reading events since 20",
      " from http://reader:***@" + solr.core_url().substr(7) + "\r\n",
      "search-vocab: warning: search server answered 500: {}",
      "] 5 events to read",
      "] page 1: 5 of 5 events",
  };
  size_t at = 0;
  for (const std::string& part : in_order) {
    const size_t found = shown.find(part, at);
    ASSERT_NE(std::string::npos, found) << part << "\n" << shown;
    at = found + part.size();
  }
  EXPECT_EQ(std::string::npos, shown.find("s3cret")) << shown;
}

// A run that goes on from a state says it reads after the checkpoint,
// not since the window's first day.
TEST(Progress, TellsThatARunGoesOnFromTheCheckpoint) {
  const std::string now =
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count() -
                     3600000);
  testsupport::FakeSolr solr({R"({"id":"e1","_ssid":"s","_time":)" + now +
                              R"(,"_type":2,"_word":"w","_link":"0"})"});
  TempDir dir;
  const std::string args = "create_search_chains --state s.json " +
                           solr.core_url() + " out.json 1 2 10";
  const std::string first = run_on_terminal(dir.path(), args);
  EXPECT_NE(std::string::npos, first.find("] reading events since 20"))
      << first;
  const std::string next = run_on_terminal(dir.path(), args);
  EXPECT_NE(std::string::npos,
            next.find("] reading events after the checkpoint in s.json from " +
                      solr.core_url() + "\r\n"))
      << next;
}

}  // namespace
