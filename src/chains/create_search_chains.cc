#include "chains/create_search_chains.h"

#include <filesystem>
#include <stdexcept>

#include "base/replace_file.h"
#include "chains/bands.h"
#include "chains/chain_search.h"
#include "chains/chain_state.h"
#include "chains/chains_report.h"
#include "chains/deny_list.h"
#include "chains/elevate.h"
#include "chains/scores_table.h"
#include "http/http.h"
#include "report/render_html.h"
#include "search/core.h"

namespace chains {
namespace {

constexpr int64_t kDayMs = 24 * 60 * 60 * 1000;

// Reading every event can take long; a file that cannot be written should
// fail the run before the first request, not after the last.
void check_outputs(const std::string& destination_file,
                   const std::optional<ScoreBanding>& scoring,
                   const std::optional<StateFile>& state) {
  base::check_replaceable(destination_file, "mapping file");
  if (scoring && !scoring->table_file.empty()) {
    base::check_replaceable(scoring->table_file, kScoreTable);
  }
  if (scoring && !scoring->elevate.file.empty()) {
    base::check_replaceable(scoring->elevate.file, "elevate file");
  }
  if (state) base::check_replaceable(state->path, "state file");
}

// Sets `chains` to go on from the state file, if there is one. A refusal
// found by `state_refusal` before the run is checked again here, so that no
// caller can mix two kinds of count.
void start_from(const StateFile& state, const std::string& url,
                std::optional<int64_t> days, int64_t now_ms,
                chainSearch* chains) {
  chains->keep_state = true;
  chains->end_time = now_ms - state.lag_ms;
  if (state.from_scratch) return;
  const std::optional<ChainState> saved = read_chain_state(state.path);
  if (!saved) return;
  const std::string why =
      state_mismatch(*saved, url, state_options(chains->options, days));
  if (!why.empty()) {
    throw std::runtime_error("state file '" + state.path + "' " + why);
  }
  chains->restore(*saved);
}

// DEST before the run replaces it; none when it is missing or cannot be
// read, as the run replaces it all the same.
std::optional<Bands> previous_bands(const std::string& destination) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(destination, ec)) return std::nullopt;
  try {
    return read_mapping_file(destination);
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

// The report's figures known before the pass, once its file is found
// writable; none without a report.
std::optional<ChainsFigures> report_figures(const std::string& report_file,
                                            const std::string& url,
                                            const std::string& destination) {
  if (report_file.empty()) return std::nullopt;
  base::check_replaceable(report_file, "report");
  return ChainsFigures{http::mask_password(url), destination,
                       previous_bands(destination)};
}

void warn_of_dropped_terms(int64_t dropped, const PassOptions& pass,
                           const Progress& progress) {
  if (dropped == 0 || !progress.warning) return;
  const bool one = dropped == 1;
  progress.warning(
      std::to_string(dropped) + (one ? " search term" : " search terms") +
      " longer than " + std::to_string(pass.max_term_bytes) +
      (one ? " bytes was" : " bytes were") + " dropped (--max-term-bytes)");
}

}  // namespace

int64_t earliest_time(int64_t now_ms, int64_t days) {
  int64_t span = 0;
  int64_t start = 0;
  if (__builtin_mul_overflow(days, kDayMs, &span) ||
      __builtin_sub_overflow(now_ms, span, &start)) {
    throw std::runtime_error("time window of " + std::to_string(days) +
                             " days is out of range");
  }
  return start;
}

namespace {

// The bands, then the score table, then the best bets, each replacing its
// file; with `dry_run`, only what they would be.
void write_outputs(chainSearch& chains, const std::string& destination_file,
                   const std::optional<ScoreBanding>& scoring,
                   const PassOptions& pass, const Progress& progress,
                   PlannedOutputs* dry_run) {
  const bool table = scoring && !scoring->table_file.empty();
  const bool elevate = scoring && !scoring->elevate.file.empty();
  if (dry_run) {
    dry_run->bands = chains.filteredMappings;
    if (table) dry_run->table_rows = chains.scored_entries.size();
    if (elevate) {
      const ElevateOptions& e = scoring->elevate;
      dry_run->best_bets =
          elevate_xml(chains.scored_entries, scoring->rule.score,
                      e.min_score.value_or(scoring->rule.high_score),
                      e.id_template)
              .terms;
    }
    warn_of_dropped_terms(chains.dropped_terms, pass, progress);
    return;
  }
  chains.saveFilteredMappings(destination_file);
  warn_of_dropped_terms(chains.dropped_terms, pass, progress);
  if (table) write_scores_table(scoring->table_file, chains.scored_entries);
  if (scoring) {
    write_elevate_file(scoring->elevate, chains.scored_entries,
                       scoring->rule.score, scoring->rule.high_score, progress);
  }
}

}  // namespace

std::string state_refusal(const StateFile& state, const std::string& url,
                          PassOptions pass, bool scored,
                          std::optional<int64_t> days) {
  if (state.from_scratch) return "";
  const std::optional<ChainState> saved = read_chain_state(state.path);
  if (!saved) return "";
  pass.count_article_visitors = scored;
  const std::string why =
      state_mismatch(*saved, url, state_options(pass, days));
  if (why.empty()) return "";
  const bool other_core = saved->core != state_core(url);
  return "state file '" + state.path + "' " + why +
         (other_core ? ": give that core, another --state file, or "
                       "--from-scratch to start a new state"
                     : ": give the options it was made with, or "
                       "--from-scratch to start a new state");
}

int64_t create_search_chains(
    const std::string& url, const std::string& destination_file,
    std::optional<int64_t> time_window, std::ostream& out, int64_t now_ms,
    int64_t lower_threshold, int64_t higher_threshold, const Progress& progress,
    const PassOptions& pass, const http::Options& network,
    WhenNoEvents when_empty, const std::optional<ScoreBanding>& scoring,
    PlannedOutputs* dry_run, const std::string& report_file,
    const std::optional<StateFile>& state) {
  check_outputs(destination_file, scoring, state);
  std::optional<ChainsFigures> figures =
      report_figures(report_file, url, destination_file);
  // A dry run checks the report as a real run does, and writes none.
  if (dry_run) figures.reset();
  if (figures && state) figures->state_file = state->path;
  const int64_t start_time =
      time_window ? earliest_time(now_ms, *time_window) : 0;
  search::Core core(url, out, network);
  chainSearch chains(core, start_time);
  chains.options = pass;
  chains.options.count_article_visitors = scoring.has_value();
  chains.on_found = progress.found;
  chains.on_page = progress.events;
  chains.on_warning = progress.warning;
  chains.tally_terms = figures.has_value();
  if (state) {
    start_from(*state, url, time_window, now_ms, &chains);
    chains.decay_to(*chains.end_time);
  }
  chains.execute();
  if (chains.curPos == 0 && when_empty == WhenNoEvents::kKeepDestination) {
    if (figures) {
      // DEST stays as it was, and the report shows it so.
      if (figures->previous) chains.filteredMappings = *figures->previous;
      report::write_html(report_file, chains_report(chains, *figures));
    }
    return 0;
  }
  if (state && time_window) chains.drop_days_before(start_time);
  // The state keeps what the exclude list denies, so that taking a line out
  // of the list brings its counts back; a dry run writes no state.
  std::optional<ChainState> kept;
  if (state && !dry_run) kept = chains.snapshot(url, time_window);
  if (!pass.deny.empty())
    deny_entries(pass.deny, chains.terms, &chains.mappings);
  if (scoring) {
    ScoreRule rule = scoring->rule;
    rule.min_count = lower_threshold;
    chains.filterMappingsScored(rule);
  } else if (state && pass.half_life_days) {
    chains.filterMappingsWeighted(static_cast<double>(lower_threshold),
                                  static_cast<double>(higher_threshold));
  } else {
    chains.filterMappingsDual(lower_threshold, higher_threshold);
  }
  write_outputs(chains, destination_file, scoring, pass, progress, dry_run);
  if (kept) write_chain_state(state->path, *kept);
  if (figures) report::write_html(report_file, chains_report(chains, *figures));
  if (progress.summary) {
    progress.summary((dry_run ? "would write " : "wrote ") + destination_file +
                     " (" + describe_bands(chains.filteredMappings) + ")");
  }
  return chains.curPos;
}

}  // namespace chains
