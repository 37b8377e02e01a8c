#include "cli/command_table.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <iomanip>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

#include "base/file_lock.h"
#include "base/numbers.h"
#include "base/read_file.h"
#include "base/replace_file.h"
#include "base/same_file.h"
#include "base/thousands.h"
#include "base/utc_date.h"
#include "chains/bands.h"
#include "chains/create_search_chains.h"
#include "chains/mapping_diff_text.h"
#include "chains/redirects.h"
#include "cli/dry_run.h"
#include "cli/netrc_mode.h"
#include "cli/option_values.h"
#include "cli/usage.h"
#include "http/http.h"
#include "phrases/buildphrase.h"
#include "publish/check_list.h"
#include "publish/es_sets.h"
#include "publish/managed_map.h"
#include "publish/publish_managed.h"
#include "publish/resource_url.h"
#include "publish/split_list.h"
#include "publish/synonym_rules.h"

namespace cli {
namespace {

// ZooKeeper's default limit on one file, which SolrCloud keeps its
// configuration in.
constexpr uint64_t kZooKeeperFileLimit = uint64_t{1} << 20;

// `text` followed by the default its field starts with: "(default 30)".
std::string with_default(std::string_view text, const std::string& value) {
  return std::string(text) + " (default " + value + ")";
}

// "2 GiB" for a whole number of GiB, else the bytes.
std::string byte_size(int64_t bytes) {
  constexpr int64_t kGiB = int64_t{1} << 30;
  return bytes % kGiB == 0 ? std::to_string(bytes / kGiB) + " GiB"
                           : std::to_string(bytes);
}

// Each option is one row: its name, its help and the field its value goes
// to; a command lists the rows it takes and its handler reads the fields.
// A default the help quotes is read from the field's own default.

const Option kMinCount = {.name = "--min-count",
                          .value_name = "N",
                          .help = "keep pairs seen at least N times",
                          .set = [](std::string_view v, CommandOptions& o) {
                            return read_count(v, o.build.colloc.min_count);
                          }};
const Option kMeasure = {.name = "--measure",
                         .value_name = "NAME",
                         .help = "rank by NAME: " + phrases::measure_names() +
                                 " (default g2); ties keep the order of G2",
                         .set = [](std::string_view v, CommandOptions& o) {
                           return read_measure(v, o.build.colloc.measure);
                         }};
const Option kMinScore = {
    .name = "--min-score",
    .value_name = "X",
    .help =
        "keep pairs whose score (G2, or --measure's) is at least X (G2 "
        "10.83: p < 0.001)",
    // Read after --measure, which comes first in buildphrase's options:
    // a measure whose scores go below 0 takes a bound below 0.
    .set = [](std::string_view v, CommandOptions& o) {
      return phrases::can_be_negative(o.build.colloc.measure)
                 ? read_finite(v, o.build.colloc.min_score)
                 : read_non_negative(v, o.build.colloc.min_score);
    }};
const Option kAttraction = {
    .name = "--attraction",
    .help = "keep only pairs seen more often than expected",
    .set = [](std::string_view, CommandOptions& o) {
      return turn_on(o.build.colloc.attraction);
    }};
const Option kTop = {.name = "--top",
                     .value_name = "N",
                     .help = "after the other filters, keep the N best pairs",
                     .set = [](std::string_view v, CommandOptions& o) {
                       return read_count(v, o.build.colloc.top);
                     }};
const Option kAdjacentOnly = {
    .name = "--adjacent-only",
    .help = "count a pair only where nothing was removed between its words",
    .set = [](std::string_view, CommandOptions& o) {
      return turn_on(o.build.colloc.adjacent_only);
    }};
const Option kScores = {
    .name = "--scores",
    .value_name = "FILE",
    .help = "also write the written pairs' scores to FILE (replaced)",
    .set = [](std::string_view v, CommandOptions& o) {
      return read_not_empty(v, o.build.scores_file);
    }};
const Option kSkipExisting = {
    .name = "--skip-existing",
    .help = "leave out lines SYNONYMS or PHRASES already hold",
    .set = [](std::string_view, CommandOptions& o) {
      return turn_on(o.build.skip_existing);
    }};
const Option kStopwords = {
    .name = "--stopwords",
    .value_name = "FILE",
    .help =
        "also take the words of FILE as stop words (one a line, as in the "
        "shipped list)",
    .set = [](std::string_view v, CommandOptions& o) {
      return read_not_empty(v, o.build.stopwords_file);
    }};
const Option kExclude = {
    .name = "--exclude",
    .value_name = "FILE",
    .help =
        "never write the pairs of FILE, one \"first second\" a line; "
        "dropped with the other filters, so not in --scores either",
    .set = [](std::string_view v, CommandOptions& o) {
      return read_not_empty(v, o.build.exclude_file);
    }};
const Option kVerbose = {
    .name = "--verbose",
    .help =
        "print the stages and the final line on stderr also off a "
        "terminal",
    .set = [](std::string_view, CommandOptions& o) {
      return turn_on(o.verbose);
    }};

// A dry run is how a user tries a cron line: everything but the writing.
const Option kDryRun = {
    .name = "--dry-run",
    .help =
        "write nothing: print on stdout the lines each list would get (and "
        "the --scores pairs); no file is created or changed",
    .set = [](std::string_view, CommandOptions& o) {
      return turn_on(o.dry_run);
    }};
const Option kChainsDryRun = {
    .name = "--dry-run",
    .help =
        "write nothing: print on stdout what DEST would gain and lose (and "
        "--scores, --elevate); the requests to CORE_URL are still sent; no "
        "file, lock file included, is created or changed",
    .set = [](std::string_view, CommandOptions& o) {
      return turn_on(o.dry_run);
    }};
const Option kRedirectsDryRun = {
    .name = "--dry-run",
    .help =
        "write nothing: print on stdout the keys that would move or be "
        "dropped and the cache entries that would be added; the HEAD "
        "requests are still sent; no file, lock file included, is created "
        "or changed",
    .set = [](std::string_view, CommandOptions& o) {
      return turn_on(o.dry_run);
    }};

const Option kWaitLock = {
    .name = "--wait-lock",
    .help =
        "when another run is writing the same files, wait for it to end "
        "instead of failing",
    .set = [](std::string_view, CommandOptions& o) {
      return turn_on(o.wait_lock);
    }};

const Option kCursor = {
    .name = "--cursor",
    .help =
        "read with Solr's cursorMark, sorted by time and the unique key: "
        "for large cores and SolrCloud collections",
    .set = [](std::string_view, CommandOptions& o) {
      return turn_on(o.pass.cursor);
    }};
const Option kSessionGap = {
    .name = "--session-gap",
    .value_name = "MINUTES",
    .help =
        "a visitor idle for more than MINUTES starts afresh (no open "
        "chain, no last hit)",
    .set = [](std::string_view v, CommandOptions& o) {
      return read_minutes_as_ms(v, o.pass.session_gap_ms);
    }};
const Option kCountVisitors = {
    .name = "--count-visitors",
    .help = "count a term at most once per visitor per article",
    .set = [](std::string_view, CommandOptions& o) {
      return turn_on(o.pass.count_visitors);
    }};
const Option kMaxTermBytes = {
    .name = "--max-term-bytes",
    .value_name = "N",
    .help = with_default(
        "drop a search term longer than N bytes once decoded; the event "
        "counts as one without a term",
        std::to_string(chains::kDefaultMaxTermBytes)),
    .set = [](std::string_view v, CommandOptions& o) {
      return read_bytes(v, o.pass.max_term_bytes);
    }};
const Option kChainExclude = {
    .name = "--exclude",
    .value_name = "FILE",
    .help =
        "never write the entries of FILE, one \"ARTICLE<TAB>TERM\" a line, "
        "* for every article or every term; removed before banding, so not "
        "in --scores or --elevate either",
    .set = [](std::string_view v, CommandOptions& o) {
      return read_not_empty(v, o.chain_exclude_file);
    }};
const Option kKeepIfEmpty = {
    .name = "--keep-if-empty",
    .help =
        "when no event is read, leave DEST as it was (not created when "
        "missing) instead of writing empty bands",
    .set = [](std::string_view, CommandOptions& o) {
      return turn_on(o.keep_if_empty);
    }};
// The shortest text that reads back as `x`: "10.83", not "10.830000".
std::string number_text(double x) {
  std::string text;
  base::append_shortest(&text, x);
  return text;
}

// "g2 10.83, npmi 0.2, lift 2" for the defaults `pick` takes.
std::string score_defaults(double chains::ScoreBounds::*pick) {
  std::string text;
  for (const auto& [name, score] : {std::pair{"g2", chains::ChainScore::kG2},
                                    {"npmi", chains::ChainScore::kNpmi},
                                    {"lift", chains::ChainScore::kLift}}) {
    text += (text.empty() ? "" : ", ") + std::string(name) + " " +
            number_text(chains::default_bounds(score).*pick);
  }
  return text;
}

const Option kScore = {
    .name = "--score",
    .value_name = "MEASURE",
    .help =
        "band by the association score MEASURE (g2, npmi or lift) instead "
        "of by counts: LOW is then the least count, HIGH is not used",
    .set = [](std::string_view v, CommandOptions& o) -> std::string_view {
      o.score = chains::chain_score_named(v);
      return o.score ? "" : "g2, npmi or lift";
    }};
const Option kChainMinScore = {
    .name = "--min-score",
    .value_name = "X",
    .help = with_default("with --score: the least score of a banded term",
                         score_defaults(&chains::ScoreBounds::min_score)),
    .set = [](std::string_view v, CommandOptions& o) {
      return read_non_negative(v, o.score_min);
    }};
const Option kHighScore = {
    .name = "--high-score",
    .value_name = "Y",
    .help = with_default("with --score: the least score of a high-band term",
                         score_defaults(&chains::ScoreBounds::high_score)),
    .set = [](std::string_view v, CommandOptions& o) {
      return read_non_negative(v, o.score_high);
    }};
const Option kPrior = {
    .name = "--prior",
    .value_name = "MU",
    .help = with_default(
        "with --score lift: how many chains' worth of the article's base "
        "rate a term's share starts from",
        number_text(chains::ScoreRule{}.prior)),
    .set = [](std::string_view v, CommandOptions& o) {
      return read_non_negative(v, o.score_prior);
    }};
const Option kChainScores = {
    .name = "--scores",
    .value_name = "FILE",
    .help =
        "with --score: also write the banded terms' counts and scores to "
        "FILE (replaced)",
    .set = [](std::string_view v, CommandOptions& o) {
      return read_not_empty(v, o.chain_scores_file);
    }};
const Option kElevate = {
    .name = "--elevate",
    .value_name = "FILE",
    .help =
        "also write each term's strongest article as Solr's elevate.xml to "
        "FILE (replaced; needs --score)",
    .set = [](std::string_view v, CommandOptions& o) {
      return read_not_empty(v, o.elevate.file);
    }};
const Option kElevateMin = {
    .name = "--elevate-min",
    .value_name = "X",
    .help =
        "an article needs a score of at least X to be elevated (default: "
        "the high band's, --high-score)",
    .set = [](std::string_view v, CommandOptions& o) {
      return read_non_negative(v, o.elevate.min_score);
    }};
const Option kElevateId = {
    .name = "--elevate-id",
    .value_name = "TEMPLATE",
    .help =
        "an article's Solr document id: TEMPLATE with each {key} replaced "
        "by its key, such as https://docs.example.com/article?{key} "
        "(default {key})",
    .set = [](std::string_view v, CommandOptions& o) -> std::string_view {
      if (v.find(chains::kKeyPlaceholder) == std::string_view::npos) {
        return "a template that holds {key}";
      }
      o.elevate.id_template = v;
      return "";
    }};
const Option kState = {
    .name = "--state",
    .value_name = "FILE",
    .help =
        "go on from the counts and open chains kept in FILE, reading only "
        "the events after its checkpoint, and keep them there for the next "
        "run (replaced after DEST; a missing FILE starts it)",
    .set = [](std::string_view v, CommandOptions& o) {
      return read_not_empty(v, o.state_file);
    }};
const Option kLag = {
    .name = "--lag",
    .value_name = "MINUTES",
    .help = with_default(
        "with --state: leave the events of the last MINUTES to the next "
        "run, so that events that reach the core late are still read",
        std::to_string(chains::kDefaultLagMinutes)),
    .set = [](std::string_view v, CommandOptions& o) {
      return read_minutes_from_zero_as_ms(v, o.lag_ms);
    }};
const Option kHalfLife = {
    .name = "--half-life",
    .value_name = "DAYS",
    .help =
        "with --state: a chain weighs 0.5^(age / DAYS) instead of 1, and "
        "LOW and HIGH bound the weights; DAYS (the window) then only drops "
        "weights below 0.01; above 0, not with --score",
    .set = [](std::string_view v, CommandOptions& o) {
      return read_non_negative(v, o.pass.half_life_days);
    }};
const Option kFromScratch = {
    .name = "--from-scratch",
    .help =
        "with --state: ignore what FILE holds and read the whole window "
        "again, making a new state",
    .set = [](std::string_view, CommandOptions& o) {
      return turn_on(o.from_scratch);
    }};
const Option kMaxPageBytes = {
    .name = "--max-page-bytes",
    .value_name = "BYTES",
    .help = with_default("fail a page larger than BYTES",
                         byte_size(http::Options{}.max_body_bytes)),
    .set = [](std::string_view v, CommandOptions& o) {
      return read_bytes(v, o.network.max_body_bytes);
    }};

const Option kConnectTimeout = {
    .name = "--connect-timeout",
    .value_name = "SECONDS",
    .help = with_default("give up connecting after SECONDS",
                         std::to_string(http::Options{}.connect_timeout_s)),
    .set = [](std::string_view v, CommandOptions& o) {
      return read_seconds(v, o.network.connect_timeout_s);
    }};
const Option kStallTimeout = {
    .name = "--stall-timeout",
    .value_name = "SECONDS",
    .help = with_default(
        "give up a request when under a byte a second comes for SECONDS",
        std::to_string(http::Options{}.stall_timeout_s)),
    .set = [](std::string_view v, CommandOptions& o) {
      return read_seconds(v, o.network.stall_timeout_s);
    }};
const Option kMaxTime = {
    .name = "--max-time",
    .value_name = "SECONDS",
    .help =
        "end the whole run after SECONDS, as for a failed request "
        "(default: no limit)",
    .set = [](std::string_view v, CommandOptions& o) {
      return read_run_seconds(v, o.max_time_s);
    }};
const Option kJobs = {
    .name = "--jobs",
    .value_name = "N",
    .help = with_default("ask about up to N keys at once",
                         std::to_string(CommandOptions{}.jobs)),
    .set = [](std::string_view v, CommandOptions& o) {
      return read_jobs(v, o.jobs);
    }};
const Option kCache = {
    .name = "--cache",
    .value_name = "FILE",
    .help = with_default(
        "the redirect cache, read and then replaced",
        CommandOptions{}.redirect_cache + " in the working directory"),
    .set = [](std::string_view v, CommandOptions& o) {
      return read_not_empty(v, o.redirect_cache);
    }};

const Option kFormat = {
    .name = "--format",
    .value_name = "FORMAT",
    .help =
        "solr-managed: PUT to the managed resource URL (default); es-set: "
        "write Elasticsearch synonyms set bodies, no server needed",
    .set = [](std::string_view v, CommandOptions& o) -> std::string_view {
      if (v == "solr-managed") {
        o.publish.format = publish::Format::kSolrManaged;
      } else if (v == "es-set") {
        o.publish.format = publish::Format::kEsSet;
      } else {
        return "solr-managed or es-set";
      }
      return "";
    }};
const Option kReload = {
    .name = "--reload",
    .help =
        "reload the core (the collection in SolrCloud), wait for it and "
        "check the map Solr kept",
    .set = [](std::string_view, CommandOptions& o) {
      return turn_on(o.publish.reload);
    }};
const Option kReplace = {
    .name = "--replace",
    .help =
        "first remove what earlier runs published that SYNONYMS no longer "
        "holds (needs the resource NAME-published)",
    .set = [](std::string_view, CommandOptions& o) {
      return turn_on(o.publish.replace);
    }};
const Option kOut = {
    .name = "--out",
    .value_name = "FILE",
    .help =
        "es-set: write the bodies, one a line, to FILE (replaced), not "
        "standard output",
    .set = [](std::string_view v, CommandOptions& o) {
      return read_not_empty(v, o.publish.out_file);
    }};
const Option kMaxRules = {
    .name = "--max-rules",
    .value_name = "N",
    .help = with_default("es-set: at most N rules a body",
                         std::to_string(publish::kDefaultMaxRules)),
    .set = [](std::string_view v, CommandOptions& o) -> std::string_view {
      const std::optional<uint64_t> n = base::parse_count(v);
      if (!n || *n == 0) return "a whole number of 1 or more";
      o.publish.max_rules = *n;
      return "";
    }};
const Option kFieldType = {
    .name = "--field-type",
    .value_name = "T",
    .help =
        "the field type whose query analyzer the rules run through "
        "(required)",
    .set = [](std::string_view v, CommandOptions& o) {
      return read_not_empty(v, o.field_type);
    }};
const Option kCheckOut = {
    .name = "--out",
    .value_name = "FILE",
    .help = "write the report to FILE (replaced) instead of standard output",
    .set = [](std::string_view v, CommandOptions& o) {
      return read_not_empty(v, o.check_out);
    }};

// Each of `value`'s comma-separated names must be a flag of the report.
constexpr std::string_view kFlagsWanted =
    "flags from lost-word, changed, one-token, same-as, joined by commas";

std::string_view read_flags(std::string_view value,
                            std::vector<std::string>& into) {
  into.clear();
  std::istringstream names{std::string(value)};
  for (std::string name; std::getline(names, name, ',');) {
    const auto& flags = publish::kCheckFlags;
    if (std::find(std::begin(flags), std::end(flags), name) ==
        std::end(flags)) {
      return kFlagsWanted;
    }
    into.push_back(name);
  }
  return into.empty() ? kFlagsWanted : "";
}

const Option kFailOn = {
    .name = "--fail-on",
    .value_name = "FLAG,...",
    .help =
        "end with status 1 when a rule carries one of these flags "
        "(lost-word, changed, one-token, same-as)",
    .set = [](std::string_view v, CommandOptions& o) {
      return read_flags(v, o.fail_on);
    }};

// The help of resolve_redirects' PREFIX, with the default it stands for.
const std::string kPrefixHelp = std::string(
                                    "URL each key is appended to, its ? "
                                    "included (default ") +
                                "$DOCUMENTATION_BASE_URL" +
                                chains::kArticlePath + ")";

const Option kReport = {
    .name = "--report",
    .value_name = "FILE",
    .help =
        "also write a report of the run to FILE (replaced): one HTML file "
        "with its figures, charts and tables, which a browser opens as it "
        "is",
    .set = [](std::string_view v, CommandOptions& o) {
      return read_not_empty(v, o.report_file);
    }};

// Every run reads the stop-word list at start-up, whatever its command.
const Option kDataDir = {
    .name = "--data-dir",
    .value_name = "DIR",
    .help =
        "read the language data from DIR (default $SEARCH_VOCAB_DATA, "
        "else the installed langdata/ or ./langdata)",
    .set = [](std::string_view v, CommandOptions& o) {
      return read_not_empty(v, o.data_dir);
    }};

const Option kMaxBytes = {
    .name = "--max-bytes",
    .value_name = "N",
    .help = with_default("write parts of at most N bytes",
                         std::to_string(CommandOptions{}.part_bytes)),
    .set = [](std::string_view v, CommandOptions& o) {
      return read_bytes(v, o.part_bytes);
    }};

const Option kDiffJson = {
    .name = "--json",
    .help = "print the changes and the totals as one line of JSON",
    .set = [](std::string_view, CommandOptions& o) {
      return turn_on(o.diff_json);
    }};

// Told on standard error, on a terminal or not.
void warn(const RunContext& run, std::string_view text) {
  run.err << kProgram << ": warning: " << text << std::endl;
}

// The request options given, with what start-up found and the run's
// deadline, counted from its start. A netrc others may read is still used,
// with a warning.
http::Options network_options(const Invocation& args, const RunContext& run) {
  http::Options network = args.options.network;
  network.netrc_file = run.startup.netrc_file;
  if (network.netrc_file) {
    if (const auto warning = netrc_warning(*network.netrc_file)) {
      warn(run, *warning);
    }
  }
  if (const std::optional<int64_t> s = args.options.max_time_s) {
    network.deadline =
        http::Deadline{run.started + std::chrono::seconds(*s),
                       std::string(kMaxTime.name) + " " + std::to_string(*s)};
  }
  return network;
}

void buildphrase(const Invocation& args, const RunContext& run) {
  phrases::BuildOptions options = args.options.build;
  options.scores_file_origin = kScores.name;
  options.dry_run = args.options.dry_run;
  options.report_file = args.options.report_file;
  options.report_file_origin = kReport.name;
  phrases::StageFn stage;
  ProgressPrinter* progress = run.progress;
  if (progress) stage = [progress](std::string_view s) { progress->line(s); };
  const phrases::BuildResult r = phrases::parsefileandcolloc(
      args.params[0], args.params[1], args.params[2], run.startup.stop,
      run.startup.language_dir, options, stage);
  if (options.dry_run) {
    print_list_changes(r, args.params[1], args.params[2], options.scores_file,
                       run.out);
  }
  if (progress && r.synonym_list_size > kZooKeeperFileLimit) {
    progress->line("warning: " + args.params[1] +
                   (options.dry_run ? " would hold " : " holds ") +
                   base::group_thousands(r.synonym_list_size) +
                   " bytes, more than the 1 MiB ZooKeeper takes per file by "
                   "default (SolrCloud cannot upload it); keep fewer pairs "
                   "with " +
                   std::string(kTop.name) + " N");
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

chains::Progress chain_progress(const RunContext& run) {
  chains::Progress p;
  p.warning = [&run](const std::string& s) { warn(run, s); };
  ProgressPrinter* progress = run.progress;
  if (progress == nullptr) return p;
  p.found = [progress](int64_t total) {
    progress->line(base::group_thousands(total) + " events to read");
  };
  p.events = [progress](int64_t done, int64_t total) {
    progress->events(done, total);
  };
  p.keys = [progress](size_t done, size_t total) {
    progress->keys(done, total);
  };
  p.summary = [progress](const std::string& s) { progress->line(s); };
  return p;
}

// The banding by score the options ask for, with the score's defaults
// where they give no bound.
std::optional<chains::ScoreBanding> score_banding(const CommandOptions& o) {
  if (!o.score) return std::nullopt;
  chains::ScoreBanding banding;
  chains::ScoreRule& rule = banding.rule;
  const chains::ScoreBounds bounds = chains::default_bounds(*o.score);
  rule.score = *o.score;
  rule.min_score = o.score_min.value_or(bounds.min_score);
  rule.high_score = o.score_high.value_or(bounds.high_score);
  rule.prior = o.score_prior.value_or(rule.prior);
  banding.table_file = o.chain_scores_file;
  banding.elevate = o.elevate;
  return banding;
}

// Arguments that are valid but whose results surprise: the run goes on as
// they ask. HIGH bands nothing with --score.
void warn_of_odd_arguments(int64_t days, int64_t low, int64_t high, bool scored,
                           const RunContext& run) {
  if (!scored && low >= high) {
    warn(run, "LOW " + std::to_string(low) + " is not below HIGH " +
                  std::to_string(high) + ": the low band stays empty");
  }
  if (days < 0) warn(run, "a negative DAYS asks only for events after now");
}

// Held for the whole run over the files it replaces at the end, so that a
// second run neither reads what the first is about to replace nor replaces
// what the first wrote. A dry run shares the lock with other dry runs and
// leaves no lock file: it meets a writing run as a real run would, so
// that what it tells still holds when it ends.
std::vector<base::FileLock> lock_outputs(std::vector<std::string> files,
                                         const Invocation& args,
                                         const RunContext& run) {
  base::WaitLimit limit;
  if (const std::optional<int64_t> s = args.options.max_time_s) {
    limit = {run.started + std::chrono::seconds(*s),
             std::string(kMaxTime.name) + " " + std::to_string(*s)};
  }
  return base::lock_files(
      std::move(files), args.options.wait_lock,
      "; run again once it has ended, or give " + std::string(kWaitLock.name) +
          " to wait for it",
      [&run](const std::string& line) {
        run.err << kProgram << ": " << line << std::endl;
      },
      limit,
      args.options.dry_run ? base::LockUse::kLook : base::LockUse::kWrite);
}

// The state file the options name, if any.
std::optional<chains::StateFile> state_file(const CommandOptions& o) {
  if (o.state_file.empty()) return std::nullopt;
  chains::StateFile state{.path = o.state_file, .from_scratch = o.from_scratch};
  if (o.lag_ms) state.lag_ms = *o.lag_ms;
  return state;
}

// What a run that read no event says of DEST (and of the state it went on
// from, if any); in a dry run, what it would have done.
std::string no_events_warning(const std::string& since, const std::string& dest,
                              const std::optional<chains::StateFile>& state,
                              bool going_on, bool keep, bool dry) {
  const std::string kept =
      std::string(dry ? " would be left as " : " left as ");
  const std::string keep_option = " (" + std::string(kKeepIfEmpty.name) + ")";
  if (going_on) {
    return "0 new events since the last run: " +
           (keep ? dest + " and " + state->path + kept + "they were" +
                       keep_option
                 : dest + (dry ? " would be written again" : " written again") +
                       " from the counts in " + state->path);
  }
  return "0 events since " + since + ": " + dest +
         (keep ? kept + "it was" + keep_option
               : std::string(dry ? " would hold empty bands"
                                 : " now holds empty bands"));
}

// The numbers are read before anything else happens.
void create_search_chains(const Invocation& args, const RunContext& run) {
  const std::vector<std::string>& p = args.params;
  const int64_t days = whole_number(p[2], "DAYS (the time window)");
  const int64_t low = whole_number(p[3], "LOW (the low threshold)");
  const int64_t high = whole_number(p[4], "HIGH (the high threshold)");
  // Out of range: before any request.
  const std::string since =
      base::utc_date(chains::earliest_time(run.now_ms, days));
  const std::optional<chains::ScoreBanding> scoring =
      score_banding(args.options);
  warn_of_odd_arguments(days, low, high, scoring.has_value(), run);
  // A run that cannot write DEST leaves no lock file behind.
  base::check_replaceable(p[1], "mapping file");
  const std::optional<chains::StateFile> state = state_file(args.options);
  chains::PassOptions pass = args.options.pass;
  if (!args.options.chain_exclude_file.empty()) {
    pass.deny = chains::read_deny_list(args.options.chain_exclude_file);
  }
  std::vector<std::string> outputs{p[1]};
  if (state) outputs.push_back(state->path);
  const std::vector<base::FileLock> locks =
      lock_outputs(std::move(outputs), args, run);
  // A page cut at the size bound names the option that sets it.
  http::Options network = network_options(args, run);
  network.max_body_bytes_origin = kMaxPageBytes.name;
  // A run that goes on from a state holds counts even when nothing is new.
  const bool going_on =
      state && !state->from_scratch && std::filesystem::exists(state->path);
  if (run.progress) {
    run.progress->line(
        (going_on ? "reading events after the checkpoint in " + state->path
                  : "reading events since " + since) +
        " from " + http::mask_password(p[0]));
  }
  const bool keep = args.options.keep_if_empty;
  const bool dry = args.options.dry_run;
  chains::PlannedOutputs planned;
  const int64_t events = chains::create_search_chains(
      p[0], p[1], days, run.out, run.now_ms, low, high, chain_progress(run),
      pass, network,
      keep ? chains::WhenNoEvents::kKeepDestination
           : chains::WhenNoEvents::kWriteEmptyBands,
      scoring, dry ? &planned : nullptr, args.options.report_file, state);
  if (events == 0) {
    warn(run, no_events_warning(since, p[1], state, going_on, keep, dry));
  }
  if (dry) {
    print_planned_outputs(planned, p[1], args.options.chain_scores_file,
                          args.options.elevate.file, run.out);
  }
}

void resolve_redirects(const Invocation& args, const RunContext& run) {
  const std::vector<std::string>& p = args.params;
  chains::Progress progress = chain_progress(run);
  // A scheduled job's log shows what became of the keys too.
  progress.outcome = [&run](const std::string& line) {
    if (run.progress) {
      run.progress->line(line);
    } else {
      run.err << kProgram << ": " << line << '\n';
    }
  };
  // A run that cannot start leaves no lock files behind.
  base::InputFile(p[0], "mapping file");
  const std::vector<base::FileLock> locks =
      lock_outputs({p[0], args.options.redirect_cache}, args, run);
  chains::DryRunFn dry_run;
  if (args.options.dry_run) {
    dry_run = [&](const chains::RedirectChanges& changes) {
      print_redirect_changes(changes, p[0], args.options.redirect_cache,
                             run.out);
    };
  }
  chains::resolve_redirects(
      p[0], args.options.redirect_cache,
      p.size() > 1 ? std::optional<std::string>(p[1]) : std::nullopt,
      run.startup.documentation_base_url,
      chains::site_heads(network_options(args, run), args.options.jobs),
      progress, dry_run, args.options.report_file);
}

// A stale part would still be loaded if the attribute kept naming it, and
// deleting it is the user's call.
void split_list(const Invocation& args, const RunContext& run) {
  const publish::SplitResult r = publish::split_list(
      args.params[0], args.params[1], args.options.part_bytes);
  for (const std::string& stale : r.stale) {
    warn(run, "'" + stale +
                  "' is left from an earlier, longer split (this one wrote " +
                  std::to_string(r.parts.size()) +
                  (r.parts.size() == 1 ? " part" : " parts") +
                  "): delete it if nothing names it");
  }
  run.out << publish::synonyms_attribute(r.parts) << '\n';
}

// Both files are read whole before anything is printed, so a bad NEW
// leaves no half of an answer.
int diff_mapping(const Invocation& args, const RunContext& run) {
  const chains::MappingDiff diff =
      chains::diff_mappings(chains::read_mapping_file(args.params[0]),
                            chains::read_mapping_file(args.params[1]));
  if (args.options.diff_json) {
    run.out << chains::diff_json(diff) << '\n';
  } else {
    run.out << chains::diff_lines(diff) << chains::diff_summary(diff) << '\n';
  }
  return diff.equal() ? 0 : 1;
}

void write_es_sets(const std::vector<publish::SynonymRule>& rules,
                   const Invocation& args, const RunContext& run) {
  const publish::PublishOptions& o = args.options.publish;
  size_t repeats = 0;
  std::string text;
  const std::vector<std::string> bodies = publish::es_set_bodies(
      rules, o.max_rules.value_or(publish::kDefaultMaxRules), &repeats);
  for (const std::string& body : bodies) text += body + "\n";
  if (o.out_file.empty()) {
    run.out << text;
  } else {
    base::replace_file(o.out_file, text, "--out file");
  }
  if (repeats > 0) {
    warn(run, base::group_thousands(repeats) +
                  (repeats == 1 ? " rule repeats" : " rules repeat") +
                  " an earlier line and " + (repeats == 1 ? "was" : "were") +
                  " left out");
  }
  if (run.progress) {
    run.progress->line(base::group_thousands(rules.size() - repeats) +
                       " rules in " + std::to_string(bodies.size()) +
                       " synonyms set bodies");
  }
}

// The closing line, told on a terminal or not, so that a scheduled job's
// log shows what reached the server.
std::string publish_summary(const publish::PublishReport& r, size_t rules,
                            bool replace) {
  std::string line = "published " + base::group_thousands(r.keys_sent) +
                     " keys of " + base::group_thousands(rules) + " rules";
  if (replace) {
    line += ", removed " + base::group_thousands(r.keys_removed);
  }
  if (r.reloaded) {
    std::ostringstream seconds;
    seconds << std::fixed << std::setprecision(1) << r.reload_seconds;
    line += std::string("; reloaded the ") + (r.cloud ? "collection" : "core") +
            " in " + seconds.str() + " s and read the map back";
  } else {
    line += "; queries see it after a reload";
  }
  return line;
}

// The list is read and parsed whole before anything is sent.
void publish_synonyms(const Invocation& args, const RunContext& run) {
  const std::string& list = args.params[0];
  const std::vector<publish::SynonymRule> rules = publish::parse_synonym_rules(
      base::read_utf8_file(list, "SYNONYMS"), "SYNONYMS '" + list + "'");
  if (args.options.publish.format == publish::Format::kEsSet) {
    write_es_sets(rules, args, run);
    return;
  }
  ProgressPrinter* progress = run.progress;
  const publish::PublishReport r = publish::publish_managed(
      *publish::parse_resource_url(args.params[1]), publish::managed_map(rules),
      args.options.publish, network_options(args, run),
      [progress](const std::string& s) {
        if (progress) progress->line(s);
      });
  run.err << kProgram << ": "
          << publish_summary(r, rules.size(), args.options.publish.replace)
          << '\n';
}

// "12 rules, 3 flagged: lost-word 1, changed 2".
std::string check_summary(const publish::CheckSummary& summary) {
  std::string text = base::group_thousands(summary.rules) + " rules, " +
                     base::group_thousands(summary.flagged) + " flagged";
  const char* separator = ": ";
  for (const char* flag : publish::kCheckFlags) {
    const auto at = summary.counts.find(flag);
    const size_t n = at == summary.counts.end() ? 0 : at->second;
    text += separator + std::string(flag) + " " + base::group_thousands(n);
    separator = ", ";
  }
  return text;
}

// The report goes to --out only once it is whole, so a failed check leaves
// an earlier report as it was.
void check_list(const Invocation& args, const RunContext& run) {
  const CommandOptions& o = args.options;
  if (!o.check_out.empty()) base::check_replaceable(o.check_out, "report");
  std::ostringstream file_report;
  std::ostream& report = o.check_out.empty() ? run.out : file_report;
  const publish::CheckSummary summary = publish::check_list(
      args.params[0], {.core_url = args.params[1], .field_type = o.field_type},
      network_options(args, run), report);
  if (!o.check_out.empty()) {
    base::replace_file(o.check_out, file_report.str(), "report");
  }
  run.err << kProgram << ": check-list: " << check_summary(summary)
          << std::endl;
  std::string hits;
  for (const std::string& flag : o.fail_on) {
    const auto at = summary.counts.find(flag);
    if (at == summary.counts.end() || at->second == 0) continue;
    hits += (hits.empty() ? "" : ", ") + base::group_thousands(at->second) +
            (at->second == 1 ? " rule" : " rules") + " flagged " + flag;
  }
  if (!hits.empty()) {
    throw std::runtime_error(hits + ", which " + std::string(kFailOn.name) +
                             " names");
  }
}

// What is wrong with `url`, which `what` names, when it is no http or
// https URL; `fix` says what to give instead.
std::string web_url_error(const std::string& what, const std::string& url,
                          std::string_view fix) {
  if (http::is_web_url(url)) return "";
  return what + " '" + http::mask_password(url) +
         "' is not an http:// or https:// URL: " + std::string(fix);
}

// One file for both lists would mix them.
std::string check_build_args(const Invocation& args, const Startup&) {
  const std::vector<std::string>& p = args.params;
  if (!base::same_file(p[1], p[2])) return "";
  return "SYNONYMS '" + p[1] + "' and PHRASES '" + p[2] +
         "' are one file: give each list a file of its own";
}

// The request paths are joined to CORE_URL, so a query or fragment in it
// would end up inside them.
std::string core_url_error(const std::string& url) {
  const std::string_view fix = "give the core as http://HOST:PORT/solr/CORE";
  std::string error = web_url_error("CORE_URL", url, fix);
  if (error.empty() && url.find_first_of("?#") != std::string::npos) {
    error = "CORE_URL '" + http::mask_password(url) +
            "' holds a query or fragment: " + std::string(fix);
  }
  return error;
}

// A score option given without --score: the option and the scores it is
// for.
std::string score_option_alone(const CommandOptions& o) {
  for (const auto& [given, name, scores] :
       {std::tuple{o.score_min.has_value(), kChainMinScore.name,
                   "g2, npmi or lift"},
        {o.score_high.has_value(), kHighScore.name, "g2, npmi or lift"},
        {o.score_prior.has_value(), kPrior.name, "lift"},
        {!o.chain_scores_file.empty(), kChainScores.name,
         "g2, npmi or lift"}}) {
    if (given) {
      return std::string(name) + " is for " + std::string(kScore.name) +
             ": give " + std::string(kScore.name) + " " + scores + " too";
    }
  }
  return "";
}

// The bounds of `rule` against each other and, for NPMI, against its range.
std::string score_bounds_error(const CommandOptions& o,
                               const chains::ScoreRule& rule) {
  const auto given = [](const std::optional<double>& bound) {
    return bound ? "" : " (its default)";
  };
  if (rule.score == chains::ChainScore::kNpmi &&
      (rule.min_score > 1 || rule.high_score > 1)) {
    const bool low = rule.min_score > 1;
    return std::string(low ? kChainMinScore.name : kHighScore.name) + " " +
           number_text(low ? rule.min_score : rule.high_score) +
           " is above 1, the most NPMI can be: give a bound from 0 to 1";
  }
  if (rule.high_score < rule.min_score) {
    return std::string(kHighScore.name) + " " + number_text(rule.high_score) +
           given(o.score_high) + " is below " +
           std::string(kChainMinScore.name) + " " +
           number_text(rule.min_score) + given(o.score_min) +
           ": give a high band bound at or above the low one";
  }
  return "";
}

// The score options mean nothing without --score, and a score table in
// DEST's place would replace the mapping file.
std::string check_score_args(const Invocation& args) {
  const CommandOptions& o = args.options;
  if (!o.score) return score_option_alone(o);
  if (o.score_prior && *o.score != chains::ChainScore::kLift) {
    return std::string(kPrior.name) + " is for " + std::string(kScore.name) +
           " lift alone";
  }
  const std::string bounds = score_bounds_error(o, score_banding(o)->rule);
  if (!bounds.empty()) return bounds;
  const std::string& table = o.chain_scores_file;
  if (!table.empty() && base::same_file(args.params[1], table)) {
    return "DEST '" + args.params[1] + "' and " +
           std::string(kChainScores.name) + " '" + table +
           "' are one file: the score table would replace the mapping file";
  }
  return "";
}

// The elevate options go together, and the best bets are picked by score.
std::string elevate_error(const Invocation& args) {
  const chains::ElevateOptions& e = args.options.elevate;
  if (e.file.empty()) {
    const std::string_view given =
        e.min_score ? kElevateMin.name
                    : (e.id_template.empty() ? "" : kElevateId.name);
    if (given.empty()) return "";
    return std::string(given) + " is for " + std::string(kElevate.name);
  }
  if (base::same_file(args.params[1], e.file)) {
    return "DEST '" + args.params[1] + "' and " + std::string(kElevate.name) +
           " '" + e.file + "' are one file: give each a file of its own";
  }
  const std::string& table = args.options.chain_scores_file;
  if (!table.empty() && base::same_file(table, e.file)) {
    return std::string(kChainScores.name) + " '" + table + "' and " +
           std::string(kElevate.name) + " '" + e.file +
           "' are one file: give each a file of its own";
  }
  if (!args.options.score) {
    return std::string(kElevate.name) +
           " needs --score: a term's strongest article is the one with the "
           "highest score";
  }
  return "";
}

// The report replaces its file: it may be none of the run's other files.
std::string report_clash(
    const std::string& report,
    std::initializer_list<std::pair<std::string, std::string>> files) {
  if (report.empty()) return "";
  for (const auto& [name, path] : files) {
    if (path.empty() || !base::same_file(path, report)) continue;
    return name + " '" + path + "' and " + std::string(kReport.name) + " '" +
           report + "' are one file: give the report a file of its own";
  }
  return "";
}

// The state goes with the options that shape its counts, and is a file of
// its own; one made by other options or from another core is refused
// before anything is sent.
std::string state_error(const Invocation& args) {
  const CommandOptions& o = args.options;
  if (o.state_file.empty()) {
    const std::string_view given =
        o.lag_ms
            ? kLag.name
            : (o.from_scratch ? kFromScratch.name
                              : (o.pass.half_life_days ? kHalfLife.name : ""));
    if (given.empty()) return "";
    return std::string(given) + " is for " + std::string(kState.name);
  }
  if (o.pass.half_life_days && *o.pass.half_life_days <= 0) {
    return std::string(kHalfLife.name) + " must be above 0 days";
  }
  if (o.pass.half_life_days && o.score) {
    return std::string(kHalfLife.name) + " bands by weight and " +
           std::string(kScore.name) + " by score: give one of them";
  }
  for (const auto& [name, file] :
       {std::pair<std::string, std::string>{"DEST", args.params[1]},
        {std::string(kChainScores.name), o.chain_scores_file},
        {std::string(kElevate.name), o.elevate.file}}) {
    if (!file.empty() && base::same_file(file, o.state_file)) {
      return name + " '" + file + "' and " + std::string(kState.name) + " '" +
             o.state_file + "' are one file: give each a file of its own";
    }
  }
  // A DAYS that is no number is refused later, as a usage error of its own.
  const std::optional<int64_t> days = base::parse_int64(args.params[2]);
  if (!days) return "";
  return chains::state_refusal(*state_file(o), args.params[0], o.pass,
                               o.score.has_value(), days);
}

// The exclude list is read, never written: an output on it would lose what
// was rejected.
std::string exclude_list_clash(const CommandOptions& o,
                               const std::string& dest) {
  if (o.chain_exclude_file.empty()) return "";
  for (const auto& [name, path] :
       {std::pair<std::string, std::string>{"DEST", dest},
        {std::string(kChainScores.name), o.chain_scores_file},
        {std::string(kElevate.name), o.elevate.file},
        {std::string(kState.name), o.state_file},
        {std::string(kReport.name), o.report_file}}) {
    if (path.empty() || !base::same_file(path, o.chain_exclude_file)) continue;
    return name + " '" + path + "' and " + std::string(kChainExclude.name) +
           " '" + o.chain_exclude_file +
           "' are one file: the exclude list would be replaced; give " + name +
           " a file of its own";
  }
  return "";
}

std::string check_chains_args(const Invocation& args, const Startup&) {
  const CommandOptions& o = args.options;
  std::string error = check_score_args(args);
  if (error.empty()) error = elevate_error(args);
  if (error.empty()) {
    error = report_clash(o.report_file,
                         {{"DEST", args.params[1]},
                          {std::string(kChainScores.name), o.chain_scores_file},
                          {std::string(kElevate.name), o.elevate.file},
                          {std::string(kState.name), o.state_file}});
  }
  if (error.empty()) error = exclude_list_clash(o, args.params[1]);
  if (error.empty()) error = core_url_error(args.params[0]);
  return error.empty() ? state_error(args) : error;
}

// The analyzer to check against has no default: a core holds many. The
// report must not overwrite the list it reports on.
std::string check_check_list_args(const Invocation& args, const Startup&) {
  if (args.options.field_type.empty()) {
    return std::string(kFieldType.name) +
           " T is required: name the field type that reads the list's "
           "synonym filter";
  }
  const std::string& out = args.options.check_out;
  if (!out.empty() && base::same_file(args.params[0], out)) {
    return "LIST '" + args.params[0] + "' and " + std::string(kCheckOut.name) +
           " '" + out + "' are one file: the report would replace the list";
  }
  return core_url_error(args.params[1]);
}

// The prefix given, or else the setting it defaults to; an unset setting is
// reported only if a key needs it.
std::string check_redirects_args(const Invocation& args,
                                 const Startup& startup) {
  const std::string clash =
      report_clash(args.options.report_file,
                   {{"MAPPING_FILE", args.params[0]},
                    {std::string(kCache.name), args.options.redirect_cache}});
  if (!clash.empty()) return clash;
  if (args.params.size() > 1) {
    return web_url_error("PREFIX", args.params[1],
                         "give it as https://HOST/PATH?");
  }
  if (!startup.documentation_base_url) return "";
  return web_url_error("DOCUMENTATION_BASE_URL",
                       *startup.documentation_base_url,
                       "set it to the site's scheme and host, such as "
                       "https://docs.example.com");
}

// The part files' names end up in Solr's comma-separated `synonyms`
// attribute, so they need a name and no comma.
std::string check_split_args(const Invocation& args, const Startup&) {
  const std::string& prefix = args.params[1];
  const std::string name = std::filesystem::path(prefix).filename().string();
  if (name.empty() || name == "." || name == "..") {
    return "OUTPREFIX '" + prefix +
           "' ends in no file name: give it as [DIR/]NAME, such as "
           "conf/synonyms";
  }
  if (name.find(',') != std::string::npos) {
    return "OUTPREFIX '" + prefix +
           "' holds a comma, which would split the part names in Solr's "
           "synonyms attribute: give a name without one";
  }
  return "";
}

// Each format takes only what it uses, so that a mistyped run fails before
// anything is read or sent.
std::string check_publish_args(const Invocation& args, const Startup&) {
  const publish::PublishOptions& o = args.options.publish;
  const bool has_url = args.params.size() > 1;
  if (o.format == publish::Format::kEsSet) {
    if (o.reload || o.replace || has_url) {
      return "--format es-set writes the bodies and sends nothing: give "
             "neither URL nor --reload nor --replace";
    }
    if (!o.out_file.empty() && base::same_file(args.params[0], o.out_file)) {
      return "SYNONYMS '" + args.params[0] + "' and --out '" + o.out_file +
             "' are one file: the bodies would replace the list";
    }
    return "";
  }
  if (!o.out_file.empty()) return "--out is for --format es-set";
  if (o.max_rules) return "--max-rules is for --format es-set";
  if (!has_url) return "URL is missing: give the managed synonym resource";
  const std::string_view fix =
      "give it as http://HOST:PORT/solr/CORE/schema/analysis/synonyms/NAME";
  std::string error = web_url_error("URL", args.params[1], fix);
  if (error.empty() && !publish::parse_resource_url(args.params[1])) {
    error = "URL '" + http::mask_password(args.params[1]) +
            "' is no managed synonym resource: " + std::string(fix);
  }
  return error;
}

const Command kCommands[] = {
    {.word = "buildphrase",
     .summary = "append the ranked word pairs of CORPUS to SYNONYMS and "
                "PHRASES",
     .params = {{"CORPUS",
                 "the corpus, a UTF-8 text file; - for standard "
                 "input"},
                {"SYNONYMS", "the Solr synonym list to append to"},
                {"PHRASES", "the phrase list to append to"}},
     .options = {kMinCount, kMeasure, kMinScore, kAttraction, kTop,
                 kAdjacentOnly, kScores, kSkipExisting, kStopwords, kExclude,
                 kDryRun, kVerbose, kReport, kDataDir},
     .check = check_build_args,
     .handler = buildphrase},
    {.word = "create_search_chains",
     .summary = "write the terms searched before each clicked article to DEST",
     .params = {{"CORE_URL", "the Solr core of search-analytics events"},
                {"DEST", "the mapping file to write (replaced whole)"},
                {"DAYS", "how many days back to read events (whole number)"},
                {"LOW", "least count of a low-band term (whole number)"},
                {"HIGH",
                 "least count of a high-band term (whole number; not used "
                 "with --score)"}},
     .options = {kCursor,       kSessionGap,  kCountVisitors,  kMaxTermBytes,
                 kChainExclude, kKeepIfEmpty, kScore,          kChainMinScore,
                 kHighScore,    kPrior,       kChainScores,    kElevate,
                 kElevateMin,   kElevateId,   kState,          kLag,
                 kHalfLife,     kFromScratch, kConnectTimeout, kStallTimeout,
                 kMaxPageBytes, kMaxTime,     kChainsDryRun,   kWaitLock,
                 kReport,       kDataDir},
     .check = check_chains_args,
     .handler = create_search_chains},
    {.word = "resolve_redirects",
     .summary = "move the article keys of MAPPING_FILE through the site's "
                "redirects",
     .params = {{"MAPPING_FILE", "a mapping file of create_search_chains"}},
     .optional_params = {{"PREFIX", kPrefixHelp}},
     .options = {kConnectTimeout, kStallTimeout, kMaxTime, kJobs, kCache,
                 kRedirectsDryRun, kWaitLock, kReport, kDataDir},
     .check = check_redirects_args,
     .handler = resolve_redirects},
    {.word = "split-list",
     .summary = "cut LIST at line ends into part files small enough for "
                "SolrCloud and print Solr's synonyms attribute for them",
     .params = {{"LIST", "the Solr synonym list to cut"},
                {"OUTPREFIX",
                 "write OUTPREFIX-001.txt, -002.txt, ... (replaced); the "
                 "names printed leave out its directory"}},
     .options = {kMaxBytes, kDataDir},
     .check = check_split_args,
     .handler = split_list},
    {.word = "publish-synonyms",
     .summary = "send the rules of SYNONYMS to a Solr managed synonym "
                "resource, or write them as Elasticsearch synonyms sets",
     .params = {{"SYNONYMS", "a synonym list in Solr's format"}},
     .optional_params = {{"URL",
                          "the managed resource, "
                          "http://HOST:PORT/solr/CORE/schema/analysis/"
                          "synonyms/NAME (not for es-set)"}},
     .options = {kFormat, kReload, kReplace, kOut, kMaxRules, kConnectTimeout,
                 kStallTimeout, kMaxTime, kDataDir},
     .check = check_publish_args,
     .handler = publish_synonyms},
    {.word = "check-list",
     .summary = "run each rule of a synonym list through a field type's "
                "query analyzer and report the rules it changes",
     .params = {{"LIST", "the Solr synonym list to check"},
                {"CORE_URL", "a Solr core whose schema has the field type"}},
     .options = {kFieldType, kCheckOut, kFailOn, kConnectTimeout, kStallTimeout,
                 kMaxTime, kDataDir},
     .check = check_check_list_args,
     .handler = check_list},
    {.word = "diff-mapping",
     .summary = "print the terms added, removed and moved between bands from "
                "mapping file OLD to NEW; status 0 when equal, 1 when they "
                "differ, 2 on trouble",
     .params = {{"OLD", "a mapping file of create_search_chains"},
                {"NEW", "the mapping file to compare it with"}},
     .options = {kDiffJson, kDataDir},
     .status_handler = diff_mapping,
     .failure_status = 2},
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
