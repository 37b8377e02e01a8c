#include "chains/create_search_chains.h"

#include <stdexcept>

#include "base/replace_file.h"
#include "chains/bands.h"
#include "chains/chain_search.h"
#include "chains/deny_list.h"
#include "chains/elevate.h"
#include "chains/scores_table.h"
#include "search/core.h"

namespace chains {
namespace {

constexpr int64_t kDayMs = 24 * 60 * 60 * 1000;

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

void warn_of_dropped(const chainSearch& chains, const PassOptions& pass,
                     const Progress& progress) {
  if (chains.dropped_terms > 0 && progress.warning) {
    const bool one = chains.dropped_terms == 1;
    progress.warning(std::to_string(chains.dropped_terms) +
                     (one ? " search term" : " search terms") +
                     " longer than " + std::to_string(pass.max_term_bytes) +
                     (one ? " bytes was" : " bytes were") +
                     " dropped (--max-term-bytes)");
  }
}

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
    warn_of_dropped(chains, pass, progress);
    return;
  }
  chains.saveFilteredMappings(destination_file);
  warn_of_dropped(chains, pass, progress);
  if (table) write_scores_table(scoring->table_file, chains.scored_entries);
  if (scoring) {
    write_elevate_file(scoring->elevate, chains.scored_entries,
                       scoring->rule.score, scoring->rule.high_score, progress);
  }
}

}  // namespace

int64_t create_search_chains(
    const std::string& url, const std::string& destination_file,
    std::optional<int64_t> time_window, std::ostream& out, int64_t now_ms,
    int64_t lower_threshold, int64_t higher_threshold, const Progress& progress,
    const PassOptions& pass, const http::Options& network,
    WhenNoEvents when_empty, const std::optional<ScoreBanding>& scoring,
    PlannedOutputs* dry_run) {
  // Reading every event can take long; a destination that cannot be written
  // should fail the run before the first request, not after the last.
  base::check_replaceable(destination_file, "mapping file");
  if (scoring && !scoring->table_file.empty()) {
    base::check_replaceable(scoring->table_file, kScoreTable);
  }
  if (scoring && !scoring->elevate.file.empty()) {
    base::check_replaceable(scoring->elevate.file, "elevate file");
  }
  const int64_t start_time =
      time_window ? earliest_time(now_ms, *time_window) : 0;
  search::Core core(url, out, network);
  chainSearch chains(core, start_time);
  chains.options = pass;
  chains.options.count_article_visitors = scoring.has_value();
  chains.on_found = progress.found;
  chains.on_page = progress.events;
  chains.on_warning = progress.warning;
  chains.execute();
  if (chains.curPos == 0 && when_empty == WhenNoEvents::kKeepDestination) {
    return 0;
  }
  if (!pass.deny.empty())
    deny_entries(pass.deny, chains.terms, &chains.mappings);
  if (scoring) {
    ScoreRule rule = scoring->rule;
    rule.min_count = lower_threshold;
    chains.filterMappingsScored(rule);
  } else {
    chains.filterMappingsDual(lower_threshold, higher_threshold);
  }
  write_outputs(chains, destination_file, scoring, pass, progress, dry_run);
  if (progress.summary) {
    progress.summary((dry_run ? "would write " : "wrote ") + destination_file +
                     " (" + describe_bands(chains.filteredMappings) + ")");
  }
  return chains.curPos;
}

}  // namespace chains
