#include "cli/command_table.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/numbers.h"
#include "chains/create_search_chains.h"
#include "chains/redirects.h"
#include "cli/network_options.h"
#include "cli/option_values.h"
#include "phrases/buildphrase.h"

namespace cli {
namespace {

// ZooKeeper's default limit on one file, which SolrCloud keeps its
// configuration in.
constexpr uint64_t kZooKeeperFileLimit = uint64_t{1} << 20;

// The options of buildphrase, whose values the parser has checked.
phrases::BuildOptions build_options(const Invocation& args) {
  const auto& o = args.options;
  phrases::BuildOptions options;
  if (o.count("--min-count")) {
    options.colloc.min_count = *parse_count(o.at("--min-count"));
  }
  if (o.count("--min-score")) {
    options.colloc.min_score = parse_non_negative(o.at("--min-score"));
  }
  if (o.count("--top")) options.colloc.top = parse_count(o.at("--top"));
  options.colloc.attraction = o.count("--attraction") != 0;
  options.colloc.adjacent_only = o.count("--adjacent-only") != 0;
  if (o.count("--scores")) options.scores_file = o.at("--scores");
  options.skip_existing = o.count("--skip-existing") != 0;
  return options;
}

void buildphrase(const Invocation& args, const Startup& startup,
                 ProgressPrinter* progress) {
  phrases::StageFn stage;
  if (progress) stage = [progress](std::string_view s) { progress->line(s); };
  const phrases::BuildResult r = phrases::parsefileandcolloc(
      args.params[0], args.params[1], args.params[2], startup.stop,
      startup.language_dir, build_options(args), stage);
  if (progress && r.synonym_list_size > kZooKeeperFileLimit) {
    progress->line("warning: " + args.params[1] + " holds " +
                   std::to_string(r.synonym_list_size) +
                   " bytes, more than the 1 MiB ZooKeeper takes per file by "
                   "default (SolrCloud cannot upload it); keep fewer pairs "
                   "with --top N");
  }
}

int64_t whole_number(const std::string& text, const char* what) {
  const std::optional<int64_t> n = base::parse_int64(text);
  if (!n) {
    throw std::runtime_error(std::string(what) +
                             " must be a whole number, not '" + text + "'");
  }
  return *n;
}

chains::Progress chain_progress(ProgressPrinter* progress) {
  chains::Progress p;
  if (progress == nullptr) return p;
  p.events = [progress](int64_t done, int64_t total) {
    progress->events(done, total);
  };
  p.keys = [progress](size_t done, size_t total) {
    progress->keys(done, total);
  };
  p.summary = [progress](const std::string& s) { progress->line(s); };
  return p;
}

// --session-gap MINUTES (checked already), in milliseconds.
std::optional<int64_t> session_gap_ms(const Invocation& args) {
  const auto it = args.options.find("--session-gap");
  if (it == args.options.end()) return std::nullopt;
  return *base::parse_int64(it->second) * 60000;
}

chains::PassOptions pass_options(const Invocation& args) {
  chains::PassOptions pass;
  pass.cursor = args.options.contains("--cursor");
  pass.session_gap_ms = session_gap_ms(args);
  pass.count_visitors = args.options.contains("--count-visitors");
  return pass;
}

// The numbers are read before anything else happens.
void create_search_chains(const Invocation& args, const Startup& startup,
                          ProgressPrinter* progress) {
  const std::vector<std::string>& p = args.params;
  const int64_t days = whole_number(p[2], "DAYS (the time window)");
  const int64_t low = whole_number(p[3], "LOW (the low threshold)");
  const int64_t high = whole_number(p[4], "HIGH (the high threshold)");
  const chains::PassOptions pass = pass_options(args);
  chains::earliest_time(0, days);  // out of range fails before any request
  chains::create_search_chains(p[0], p[1], days, low, high,
                               chain_progress(progress), pass,
                               network_options(args, startup));
}

void resolve_redirects(const Invocation& args, const Startup& startup,
                       ProgressPrinter* progress) {
  const std::vector<std::string>& p = args.params;
  chains::resolve_redirects(
      p[0], p.size() > 1 ? std::optional<std::string>(p[1]) : std::nullopt,
      startup.documentation_base_url,
      chains::site_heads(network_options(args, startup),
                         jobs_option(args, chains::kDefaultJobs)),
      chain_progress(progress));
}

// An option is one row in its command's `options`, e.g.
// {.name = "--min-count", .value_name = "N", .help = "..."}; its handler
// finds the value in `Invocation::options`.
// The options of both commands that send requests.
const Option kConnectTimeout = {
    .name = "--connect-timeout",
    .value_name = "SECONDS",
    .help = "give up connecting after SECONDS (default 30)",
    .check = check_seconds};
const Option kStallTimeout = {
    .name = "--stall-timeout",
    .value_name = "SECONDS",
    .help = "give up a request when no byte comes for SECONDS (default 300)",
    .check = check_seconds};

const Command kCommands[] = {
    {.word = "buildphrase",
     .summary = "append the ranked word pairs of CORPUS to SYNONYMS and "
                "PHRASES",
     .params = {{"CORPUS", "the corpus, a UTF-8 text file"},
                {"SYNONYMS", "the Solr synonym list to append to"},
                {"PHRASES", "the phrase list to append to"}},
     .options =
         {{.name = "--min-count",
           .value_name = "N",
           .help = "keep pairs seen at least N times",
           .check = check_count},
          {.name = "--min-score",
           .value_name = "X",
           .help = "keep pairs whose G2 is at least X (10.83: p < 0.001)",
           .check = check_non_negative},
          {.name = "--attraction",
           .help = "keep only pairs seen more often than expected"},
          {.name = "--top",
           .value_name = "N",
           .help = "after the other filters, keep the N best pairs",
           .check = check_count},
          {.name = "--adjacent-only",
           .help = "count a pair only where nothing was removed between its "
                   "words"},
          {.name = "--scores",
           .value_name = "FILE",
           .help = "also write the written pairs' scores to FILE (replaced)",
           .check = check_not_empty},
          {.name = "--skip-existing",
           .help = "leave out lines SYNONYMS or PHRASES already hold"}},
     .handler = buildphrase},
    {.word = "create_search_chains",
     .summary = "write the terms searched before each clicked article to DEST",
     .params = {{"CORE_URL", "the Solr core of search-analytics events"},
                {"DEST", "the mapping file to write (replaced whole)"},
                {"DAYS", "how many days back to read events (whole number)"},
                {"LOW", "least count of a low-band term (whole number)"},
                {"HIGH", "least count of a high-band term (whole number)"}},
     .options = {{.name = "--cursor",
                  .help = "read with Solr's cursorMark, sorted by time and "
                          "the unique key: for large cores and SolrCloud "
                          "collections"},
                 {.name = "--session-gap",
                  .value_name = "MINUTES",
                  .help = "a visitor idle for more than MINUTES starts "
                          "afresh (no open chain, no last hit)",
                  .check = check_minutes},
                 {.name = "--count-visitors",
                  .help = "count a term at most once per visitor per "
                          "article"},
                 kConnectTimeout,
                 kStallTimeout,
                 {.name = "--max-page-bytes",
                  .value_name = "BYTES",
                  .help = "fail a page larger than BYTES (default 2 GiB)",
                  .check = check_bytes}},
     .handler = create_search_chains},
    {.word = "resolve_redirects",
     .summary = "move the article keys of MAPPING_FILE through the site's "
                "redirects",
     .params = {{"MAPPING_FILE", "a mapping file of create_search_chains"}},
     .optional_params = {{"PREFIX",
                          "URL before each key (default: from "
                          "DOCUMENTATION_BASE_URL)"}},
     .options = {kConnectTimeout,
                 kStallTimeout,
                 {.name = "--jobs",
                  .value_name = "N",
                  .help = "ask about up to N keys at once (default 8)",
                  .check = check_jobs}},
     .handler = resolve_redirects},
};

}  // namespace

std::span<const Command> commands() { return kCommands; }

const Command* find_command(std::string_view word) {
  for (const Command& c : kCommands) {
    if (c.word == word) return &c;
  }
  return nullptr;
}

}  // namespace cli
