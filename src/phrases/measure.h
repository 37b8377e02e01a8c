// The association measures buildphrase can rank pairs by, and their names.

#ifndef SRC_PHRASES_MEASURE_H_
#define SRC_PHRASES_MEASURE_H_

#include <optional>
#include <string>
#include <string_view>

#include "stats/association.h"

namespace phrases {

// G² is the default; the others are those of `stats` under the names a user
// gives them (`--measure`).
enum class Measure {
  g2,
  pmi,
  npmi,
  t,
  chi2,
  dice,
  jaccard,
  poisson_stirling,
  freq
};

// The measure a user names ("g2", "pmi", "npmi", "t", "chi2", "dice",
// "jaccard", "poisson-stirling", "freq"), if any.
std::optional<Measure> measure_named(std::string_view name);

// The names `measure_named` takes, in that order, joined by ", ".
std::string measure_names();

// Its name as a column of the score table: the user's name with "_" for
// "-" ("poisson_stirling"), like the table's other columns.
std::string_view measure_column(Measure measure);

// Whether its scores go below 0, as they do for pairs seen less often than
// expected (pmi, npmi, t, poisson-stirling); the others are never negative.
bool can_be_negative(Measure measure);

// The function of `stats` that computes it (χ² without its direction, as
// NLTK's chi_sq; freq is `stats::raw_frequency`).
using MeasureFn = double (*)(const stats::Contingency&);
MeasureFn measure_function(Measure measure);

}  // namespace phrases

#endif  // SRC_PHRASES_MEASURE_H_
