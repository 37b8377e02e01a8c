#include "chains/create_search_chains.h"

#include <stdexcept>

#include "base/replace_file.h"
#include "chains/bands.h"
#include "chains/chain_search.h"
#include "chains/chain_state.h"
#include "chains/scores_table.h"
#include "http/http.h"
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
void start_from(const StateFile& state, const std::string& url, int64_t now_ms,
                chainSearch* chains) {
  chains->keep_state = true;
  chains->end_time = now_ms - state.lag_ms;
  if (state.from_scratch) return;
  const std::optional<ChainState> saved = read_chain_state(state.path);
  if (!saved) return;
  const std::string why = state_mismatch(*saved, http::mask_password(url),
                                         state_options(chains->options));
  if (!why.empty()) {
    throw std::runtime_error("state file '" + state.path + "' " + why);
  }
  chains->restore(*saved);
}

void warn_of_dropped_terms(const chainSearch& chains, const PassOptions& pass,
                           const Progress& progress) {
  if (chains.dropped_terms == 0 || !progress.warning) return;
  const bool one = chains.dropped_terms == 1;
  progress.warning(std::to_string(chains.dropped_terms) +
                   (one ? " search term" : " search terms") + " longer than " +
                   std::to_string(pass.max_term_bytes) +
                   (one ? " bytes was" : " bytes were") +
                   " dropped (--max-term-bytes)");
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

std::string state_refusal(const StateFile& state, const std::string& url,
                          PassOptions pass, bool scored) {
  if (state.from_scratch) return "";
  const std::optional<ChainState> saved = read_chain_state(state.path);
  if (!saved) return "";
  pass.count_article_visitors = scored;
  const std::string why =
      state_mismatch(*saved, http::mask_password(url), state_options(pass));
  if (why.empty()) return "";
  return "state file '" + state.path + "' " + why +
         ": give the options it was made with, or --from-scratch to start a "
         "new state";
}

int64_t create_search_chains(
    const std::string& url, const std::string& destination_file,
    std::optional<int64_t> time_window, std::ostream& out, int64_t now_ms,
    int64_t lower_threshold, int64_t higher_threshold, const Progress& progress,
    const PassOptions& pass, const http::Options& network,
    WhenNoEvents when_empty, const std::optional<ScoreBanding>& scoring,
    const std::optional<StateFile>& state) {
  check_outputs(destination_file, scoring, state);
  const int64_t start_time =
      time_window ? earliest_time(now_ms, *time_window) : 0;
  search::Core core(url, out, network);
  chainSearch chains(core, start_time);
  chains.options = pass;
  chains.options.count_article_visitors = scoring.has_value();
  chains.on_found = progress.found;
  chains.on_page = progress.events;
  chains.on_warning = progress.warning;
  if (state) {
    start_from(*state, url, now_ms, &chains);
    chains.decay_to(*chains.end_time);
  }
  chains.execute();
  if (chains.curPos == 0 && when_empty == WhenNoEvents::kKeepDestination) {
    return 0;
  }
  if (state && time_window) chains.drop_days_before(start_time);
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
  chains.saveFilteredMappings(destination_file);
  warn_of_dropped_terms(chains, pass, progress);
  if (scoring && !scoring->table_file.empty()) {
    write_scores_table(scoring->table_file, chains.scored_entries);
  }
  if (scoring) {
    write_elevate_file(scoring->elevate, chains.scored_entries,
                       scoring->rule.score, scoring->rule.high_score, progress);
  }
  if (state) {
    write_chain_state(state->path, chains.snapshot(http::mask_password(url)));
  }
  if (progress.summary) {
    progress.summary("wrote " + destination_file + " (" +
                     describe_bands(chains.filteredMappings) + ")");
  }
  return chains.curPos;
}

}  // namespace chains
