// Association measures of a 2×2 contingency table: how much more (or less)
// often two events occur together than their own frequencies predict. The
// same measures rank word pairs (a first and a second word among the tokens
// of a text) and (term, article) pairs (a term and the clicked article among
// completed search chains).

#ifndef SRC_STATS_ASSOCIATION_H_
#define SRC_STATS_ASSOCIATION_H_

#include <cstdint>

namespace stats {

// The table by its margins: of `n` observations, `n_row` show the row event
// (the first word; the term), `n_col` the column event (the second word; the
// article) and `k` both. The four cells are then
//   o11 = k            o12 = n_row − k
//   o21 = n_col − k    o22 = n − n_row − n_col + k
// and the expected count of o11 under independence is E = n_row·n_col / n.
// Every measure wants k ≤ n_row, k ≤ n_col, n_row + n_col − k ≤ n and n > 0.
struct Contingency {
  uint64_t k = 0;
  uint64_t n_row = 0;
  uint64_t n_col = 0;
  uint64_t n = 0;
};

// E = n_row·n_col / n.
double expected(const Contingency& t);

// Dunning's log-likelihood ratio, G² = 2 Σ o_ij ln(o_ij / e_ij) over the four
// cells, a cell with o_ij = 0 adding nothing. Dunning, "Accurate methods for
// the statistics of surprise and coincidence", Computational Linguistics 19
// (1993); Manning and Schütze, Foundations of Statistical NLP (1999), 5.3.4.
// Large both for attraction and for repulsion.
double g2(const Contingency& t);

// Pointwise mutual information, PMI = log2(k·n / (n_row·n_col)) = log2(k/E).
// Church and Hanks, "Word association norms, mutual information, and
// lexicography" (1990); Manning and Schütze 5.4. −∞ when k = 0.
double pmi(const Contingency& t);

// Normalised PMI, NPMI = PMI / −log2(k/n), in [−1, 1]: −1 when k = 0, 0 for
// independence, 1 when the two events only occur together. Bouma,
// "Normalized (pointwise) mutual information in collocation extraction"
// (GSCL 2009). 0 when k = n (both events always occur: PMI is 0 too).
double npmi(const Contingency& t);

// Student's t, t = (k − E) / √k. Manning and Schütze 5.3.1; Church et al.,
// "Using statistics in lexical analysis" (1991). 0 when k = 0.
double student_t(const Contingency& t);

// Pearson's χ² = n (o11·o22 − o12·o21)² / (n_row·n_col·(n − n_row)·(n −
// n_col)), the closed form of Σ (o_ij − e_ij)² / e_ij for a 2×2 table.
// Manning and Schütze 5.3.3. 0 when a margin is 0 or n (no variation to
// test). The determinant is computed in exact integers, so no cancellation.
// Large both for attraction and for repulsion.
double chi2(const Contingency& t);

// χ² with the direction: negative when k < E.
double signed_chi2(const Contingency& t);

// Dice's coefficient, 2k / (n_row + n_col). Dice, "Measures of the amount of
// ecologic association between species", Ecology 26 (1945); Smadja et al.,
// "Translating collocations for bilingual lexicons" (1996). 0 when both
// margins are 0.
double dice(const Contingency& t);

// Jaccard's index, k / (n_row + n_col − k). Jaccard (1912). 0 when both
// margins are 0.
double jaccard(const Contingency& t);

// The Poisson–Stirling measure, k (log2(k/E) − 1). Quasthoff and Wolff, "The
// Poisson collocation measure and its applications" (2002). 0 when k = 0.
double poisson_stirling(const Contingency& t);

// The raw frequency k / n. Manning and Schütze 5.1.
double raw_frequency(const Contingency& t);

// The smoothed share of the row event's observations that show the column
// event, over the column event's base rate: P̂ = (k + μ·n_col/n) / (n_row + μ),
// lift = P̂ / (n_col / n). The prior μ ≥ 0 pulls a share seen over few
// observations towards the base rate, where lift is 1 (a Dirichlet prior on
// the share; Wang et al., "Inferring search behaviors using partially
// observable Markov model", WSDM 2010, smooth click-through shares so).
// 0 when n_col = 0, or when n_row and μ are both 0.
double lift(const Contingency& t, double prior);

}  // namespace stats

#endif  // SRC_STATS_ASSOCIATION_H_
