#include "stats/association.h"

#include <cmath>

namespace stats {
namespace {

double d(uint64_t x) { return static_cast<double>(x); }

double g2_term(double observed, double expected) {
  return observed > 0 ? observed * std::log(observed / expected) : 0.0;
}

// o11·o22 − o12·o21, which is k·n − n_row·n_col, in exact integers: each
// product may pass 2^64. __extension__ keeps -Wpedantic quiet about the
// compiler's 128-bit type.
__extension__ typedef __int128 Wide;

Wide determinant(const Contingency& t) {
  return Wide{t.k} * t.n - Wide{t.n_row} * t.n_col;
}

}  // namespace

double expected(const Contingency& t) {
  return d(t.n_row) * d(t.n_col) / d(t.n);
}

double g2(const Contingency& t) {
  const double o11 = d(t.k);
  const double o12 = d(t.n_row - t.k);
  const double o21 = d(t.n_col - t.k);
  const double o22 = d(t.n - t.n_row - t.n_col + t.k);
  const double a = d(t.n_row);
  const double b = d(t.n_col);
  const double N = d(t.n);
  return 2 *
         (g2_term(o11, a * b / N) + g2_term(o12, a * (N - b) / N) +
          g2_term(o21, (N - a) * b / N) + g2_term(o22, (N - a) * (N - b) / N));
}

double pmi(const Contingency& t) {
  if (t.k == 0) return -HUGE_VAL;
  // One quotient of two products, each exact below 2^53, so that tables of
  // equal ratios get equal scores and rank by the tie order, not by noise.
  return std::log2(d(t.k) * d(t.n) / (d(t.n_row) * d(t.n_col)));
}

double npmi(const Contingency& t) {
  if (t.k == 0) return -1.0;
  if (t.k == t.n) return 0.0;
  return pmi(t) / -std::log2(d(t.k) / d(t.n));
}

double student_t(const Contingency& t) {
  if (t.k == 0) return 0.0;
  return (d(t.k) - expected(t)) / std::sqrt(d(t.k));
}

double chi2(const Contingency& t) {
  if (t.n_row == 0 || t.n_col == 0 || t.n_row == t.n || t.n_col == t.n) {
    return 0.0;
  }
  const double det = static_cast<double>(determinant(t));
  return d(t.n) * det * det /
         (d(t.n_row) * d(t.n_col) * d(t.n - t.n_row) * d(t.n - t.n_col));
}

double signed_chi2(const Contingency& t) {
  return determinant(t) < 0 ? -chi2(t) : chi2(t);
}

double dice(const Contingency& t) {
  if (t.n_row + t.n_col == 0) return 0.0;
  return 2 * d(t.k) / (d(t.n_row) + d(t.n_col));
}

double jaccard(const Contingency& t) {
  if (t.n_row + t.n_col == 0) return 0.0;
  return d(t.k) / d(t.n_row + t.n_col - t.k);
}

double poisson_stirling(const Contingency& t) {
  if (t.k == 0) return 0.0;
  return d(t.k) * (std::log2(d(t.k) / expected(t)) - 1);
}

double raw_frequency(const Contingency& t) { return d(t.k) / d(t.n); }

double lift(const Contingency& t, double prior) {
  if (t.n_col == 0 || d(t.n_row) + prior == 0) return 0.0;
  const double base_rate = d(t.n_col) / d(t.n);
  const double share = (d(t.k) + prior * base_rate) / (d(t.n_row) + prior);
  return share / base_rate;
}

}  // namespace stats
