"""Holds the association measures of stats/association.h against NLTK's.

Usage: /usr/bin/python3 nltk_measures_test.py MEASURE_TABLE

MEASURE_TABLE is the test program tests/measure_table.cc: it reads
"k n_row n_col n" lines and prints g2 pmi npmi t chi2 dice jaccard
poisson_stirling freq for each. Random 2×2 tables (fixed seed, counts from 1
to 10^9, drawn evenly on a log scale so that small and huge counts both
occur) are scored by it and by nltk.metrics.BigramAssocMeasures; every value
must agree within 1e-9 relative. NPMI is not in NLTK: it is checked against
its definition, NLTK's PMI over -log2(k/n).

Exits 0 when every value agrees, else 1 after listing the disagreements.
"""

import math
import random
import subprocess
import sys

try:
    from nltk.metrics import BigramAssocMeasures as M
except ImportError as e:
    sys.exit("%s: install Debian's python3-nltk (scripts/install-deps.sh) and "
             "run with /usr/bin/python3" % e)

RELATIVE = 1e-9
TABLES = 400
SEED = 22

# G² is a sum of four terms o·ln(o/e). Near independence (k ≈ E) they nearly
# cancel, while each keeps the rounding error of its logarithm, about o·ε
# (ε = 2^-52, o up to n): two sound implementations may then differ by a few
# n·ε however small G² is, far beyond 1e-9 of it. 16·n·ε allows for that and
# is still far below any G² that ranks a pair.
G2_FLOOR_PER_COUNT = 16 * 2.0**-52

# NLTK takes PMI as the difference log2(k·n) − log2(n_row·n_col), whose
# absolute error is a few ε·log2(k·n) however small the difference; ours is
# the logarithm of one quotient, a few ε absolute. Near independence (PMI ≈ 0)
# the two may then differ far beyond 1e-9 of PMI (log2(k·n) < 64 here). NPMI
# is PMI over −log2(k/n), which divides that error too.
PMI_FLOOR = 16 * 2.0**-52 * 64


def floor_of(name, table):
    k, n = table[0], table[3]
    if name == "g2":
        return G2_FLOOR_PER_COUNT * n
    if name == "pmi":
        return PMI_FLOOR
    if name == "npmi":
        return PMI_FLOOR / -math.log2(k / n) if k < n else 0.0
    return 0.0


def log_uniform(rng, low, high):
    return round(math.exp(rng.uniform(math.log(low), math.log(high))))


def random_tables():
    """(k, n_row, n_col, n) with 1 <= k, margins below n so that χ² is
    defined (NLTK divides by zero on a full margin), and the four cells
    non-negative. k is taken in turn at random, at the expected count (where
    G², t and Poisson-Stirling cancel most), at its least and at its most."""
    rng = random.Random(SEED)
    tables = []
    while len(tables) < TABLES:
        n = log_uniform(rng, 2, 10**9)
        n_row = min(n - 1, log_uniform(rng, 1, n))
        n_col = min(n - 1, log_uniform(rng, 1, n))
        least = max(1, n_row + n_col - n)
        most = min(n_row, n_col)
        if least > most:
            continue
        k = [
            rng.randint(least, most),
            min(most, max(least, round(n_row * n_col / n))),
            least,
            most,
        ][len(tables) % 4]
        tables.append((k, n_row, n_col, n))
    return tables


def nltk_measures(k, n_row, n_col, n):
    marginals = (k, (n_row, n_col), n)
    pmi = M.pmi(*marginals)
    return {
        "g2": M.likelihood_ratio(*marginals),
        "pmi": pmi,
        "npmi": pmi / -math.log2(k / n) if k != n else 0.0,
        "t": M.student_t(*marginals),
        "chi2": M.chi_sq(*marginals),
        "dice": M.dice(*marginals),
        "jaccard": M.jaccard(*marginals),
        "poisson_stirling": M.poisson_stirling(*marginals),
        "freq": M.raw_freq(*marginals),
    }


def ours(program, tables):
    text = "".join("%d %d %d %d\n" % t for t in tables)
    out = subprocess.run(
        [program], input=text, capture_output=True, text=True, check=True
    ).stdout
    lines = out.splitlines()
    if len(lines) != len(tables):
        sys.exit("measure_table gave %d lines for %d tables" % (len(lines), len(tables)))
    return [[float(x) for x in line.split()] for line in lines]


def main():
    program = sys.argv[1]
    tables = random_tables()
    failures = []
    for table, values in zip(tables, ours(program, tables)):
        expected = nltk_measures(*table)
        if len(values) != len(expected):
            sys.exit("measure_table printed %d values, not %d" % (len(values), len(expected)))
        for (name, theirs), mine in zip(expected.items(), values):
            floor = floor_of(name, table)
            if abs(mine - theirs) > RELATIVE * max(abs(mine), abs(theirs)) + floor:
                failures.append("%s of %s: ours %r, NLTK's %r" % (name, table, mine, theirs))
    for f in failures:
        print(f)
    print("%d tables, %d disagreements" % (len(tables), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
