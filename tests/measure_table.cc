// Reads 2×2 tables, one "k n_row n_col n" a line, from standard input and
// prints, for each, the measures of stats/association.h on a line:
//   g2 pmi npmi t chi2 dice jaccard poisson_stirling freq
// each as the shortest text that reads back as the same double, so that a
// script can hold them against another implementation.

#include <charconv>
#include <cstdint>
#include <iostream>
#include <string>

#include "stats/association.h"

namespace {

std::string measures(const stats::Contingency& t) {
  std::string line;
  for (const double x :
       {stats::g2(t), stats::pmi(t), stats::npmi(t), stats::student_t(t),
        stats::chi2(t), stats::dice(t), stats::jaccard(t),
        stats::poisson_stirling(t), stats::raw_frequency(t)}) {
    char buf[32];
    if (!line.empty()) line += ' ';
    line.append(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
  }
  return line;
}

}  // namespace

int main() {
  stats::Contingency t;
  while (std::cin >> t.k >> t.n_row >> t.n_col >> t.n) {
    std::cout << measures(t) << '\n';
  }
  if (!std::cin.eof()) {
    std::cerr << "measure_table: expected lines of four whole numbers, "
                 "\"k n_row n_col n\"\n";
    return 2;
  }
  return 0;
}
