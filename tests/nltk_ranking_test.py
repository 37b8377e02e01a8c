"""buildphrase --measure ranks the pairs of a corpus as NLTK does.

Usage: /usr/bin/python3 nltk_ranking_test.py SEARCH_VOCAB LANGDATA_DIR CORPUS

CORPUS holds lower-case words and spaces only, so its tokens are its
whitespace-split words for buildphrase and for NLTK alike, and what is
compared is the ranking. For each measure, `buildphrase --measure M --scores`
runs on CORPUS, and its table is held against NLTK's
BigramCollocationFinder.from_words on the same tokens with the same filters
(a word of fewer than 3 characters or a stop word of LANGDATA_DIR; the first
word inside the second):
  - the same pairs, with the same counts;
  - the measure's column and the g2 column within 1e-9 relative of NLTK's
    scores (G² with a floor near 0, as in nltk_measures_test.py);
  - the order of NLTK's score_ngrams, sorted best first with buildphrase's
    order among equal scores: G² descending, then the first appearance of
    the first word, then of the second. Equal scores may differ in their
    last bits between the two (NLTK sums G²'s four terms in another order),
    so scores equal to 12 significant digits count as equal here, and
    buildphrase's own order is checked apart, exactly, on the scores its
    table prints;
  - the phrase list in the same order.

Exits 0 when every measure agrees, else 1 after listing what differs.
"""

import math
import os
import subprocess
import sys
import tempfile

try:
    from nltk.collocations import BigramCollocationFinder
    from nltk.metrics import BigramAssocMeasures as M
except ImportError as e:
    sys.exit("%s: install Debian's python3-nltk (scripts/install-deps.sh) and "
             "run with /usr/bin/python3" % e)

# --measure NAME, the score table's column, NLTK's scoring function.
MEASURES = [
    ("g2", "g2", M.likelihood_ratio),
    ("pmi", "pmi", M.pmi),
    ("npmi", "npmi", None),
    ("t", "t", M.student_t),
    ("chi2", "chi2", M.chi_sq),
    ("dice", "dice", M.dice),
    ("jaccard", "jaccard", M.jaccard),
    ("poisson-stirling", "poisson_stirling", M.poisson_stirling),
    ("freq", "freq", M.raw_freq),
]

RELATIVE = 1e-9
G2_FLOOR_PER_COUNT = 16 * 2.0**-52


def snap(x):
    """x to 12 significant digits: values that differ in their last bits
    only, as equal scores computed in another order do, become one."""
    return float("%.12g" % x)


def npmi(n_ii, n_ix_xi, n_xx):
    """Not in NLTK: its PMI over -log2(k/n)."""
    if n_ii == n_xx:
        return 0.0
    return M.pmi(n_ii, n_ix_xi, n_xx) / -math.log2(n_ii / n_xx)


def stop_words(langdata):
    words = set()
    with open(os.path.join(langdata, "stopwords-en.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                words.add(line.lower())
    return words


def finder(tokens, stop):
    f = BigramCollocationFinder.from_words(tokens)
    f.apply_word_filter(lambda w: len(w) < 3 or w in stop)
    f.apply_ngram_filter(lambda first, second: first in second)
    return f


def run_buildphrase(binary, langdata, corpus, name, work):
    table = os.path.join(work, name + ".tsv")
    phrases = os.path.join(work, name + "-phrases.txt")
    args = [binary, "buildphrase", "--data-dir", langdata, "--measure", name,
            "--scores", table, corpus, os.path.join(work, name + "-syn.txt"), phrases]
    r = subprocess.run(args, capture_output=True, text=True)
    if r.returncode != 0:
        return None, None, "exit status %d: %s" % (r.returncode, r.stderr)
    with open(table, encoding="ascii") as f:
        rows = [line.rstrip("\n").split("\t") for line in f]
    with open(phrases, encoding="ascii") as f:
        return rows, f.read().splitlines(), None


def close(mine, theirs, n, name):
    floor = G2_FLOOR_PER_COUNT * n if name == "g2" else 0.0
    return abs(mine - theirs) <= RELATIVE * max(abs(mine), abs(theirs)) + floor


def check_measure(tokens, found, rows, phrases, name, column, score_fn):
    """What differs between buildphrase's table and NLTK, as lines."""
    header, body = rows[0], rows[1:]
    wanted = ["first", "second", "pair_count", "first_count", "second_count",
              "tokens", "expected", "g2"] + ([column] if column != "g2" else [])
    if header[1:] != wanted:
        return ["header %r, not %r" % (header, ["rank"] + wanted)]
    fn = score_fn or npmi
    scores = dict(found.score_ngrams(fn))
    g2 = dict(found.score_ngrams(M.likelihood_ratio))
    seen = {}
    for i, w in enumerate(tokens):
        seen.setdefault(w, i)
    errors = []
    ours = [(r[1], r[2]) for r in body]
    mine = {(r[1], r[2]): r for r in body}
    if set(ours) != set(scores) or len(ours) != len(scores):
        return ["pairs: only ours %s, only NLTK's %s"
                % (sorted(set(ours) - set(scores)), sorted(set(scores) - set(ours)))]
    n = found.N
    for r in body:
        pair = (r[1], r[2])
        counts = [found.ngram_fd[pair], found.word_fd[pair[0]], found.word_fd[pair[1]], n]
        if [int(x) for x in r[3:7]] != counts:
            errors.append("%s: counts %s, NLTK's %s" % (pair, r[3:7], counts))
        if not close(float(r[8]), g2[pair], n, "g2"):
            errors.append("%s: g2 %s, NLTK's %r" % (pair, r[8], g2[pair]))
        if not close(float(r[-1]), scores[pair], n, column):
            errors.append("%s: %s %s, NLTK's %r" % (pair, column, r[-1], scores[pair]))
    # NLTK's ranking, with equal scores in buildphrase's order.
    expected = sorted(scores, key=lambda p: (
        -snap(scores[p]), -snap(g2[p]), seen[p[0]], seen[p[1]]))
    ours_snapped = sorted(ours, key=lambda p: (
        -snap(float(mine[p][-1])), -snap(float(mine[p][8])), seen[p[0]], seen[p[1]]))
    if ours_snapped != expected:
        at = next(i for i, (a, b) in enumerate(zip(ours_snapped, expected)) if a != b)
        errors.append("ranked by our scores, from rank %d: %s; by NLTK's: %s"
                      % (at + 1, ours_snapped[at:at + 3], expected[at:at + 3]))
    exact = sorted(ours, key=lambda p: (
        -float(mine[p][-1]), -float(mine[p][8]), seen[p[0]], seen[p[1]]))
    if ours != exact:
        at = next(i for i, (a, b) in enumerate(zip(ours, exact)) if a != b)
        errors.append("rank %d: %s, though its own scores put %s there"
                      % (at + 1, ours[at], exact[at]))
    if phrases != ["%s %s" % p for p in ours]:
        errors.append("the phrase list is not in the table's order")
    return errors


def main():
    binary, langdata, corpus = sys.argv[1:4]
    with open(corpus, encoding="ascii") as f:
        tokens = f.read().split()
    found = finder(tokens, stop_words(langdata))
    failed = False
    with tempfile.TemporaryDirectory() as work:
        for name, column, score_fn in MEASURES:
            rows, phrases, error = run_buildphrase(binary, langdata, corpus, name, work)
            errors = [error] if error else check_measure(
                tokens, found, rows, phrases, name, column, score_fn)
            for e in errors:
                print("--measure %s: %s" % (name, e))
            print("--measure %s: %d pairs, %s" % (
                name, len(rows) - 1 if rows else 0, "differs" if errors else "as NLTK"))
            failed = failed or bool(errors)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
