// Progress and summary lines appear on a terminal, and only there.

#include <gtest/gtest.h>
#include <stdio.h>

#include <filesystem>
#include <string>

#include "support/fake_docs_site.h"
#include "support/fake_solr.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::event;
using testsupport::TempDir;
using testsupport::write_file;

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
       {"search-vocab: [", "] reading corpus.txt", "] cleaning 0.0 MB",
        "] counting words and pairs", "] scoring pairs: 4 tokens",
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
        "] wrote map.json (conceptTerms: 2 articles, 2 terms)"}},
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
    EXPECT_EQ("", r.err);
    EXPECT_EQ(std::string(c.name) == "create_search_chains"
                  ? "Searched all current entries\n"
                  : "",
              r.out);
  }
}

}  // namespace
