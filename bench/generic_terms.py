"""How many of the popular articles' banded terms are generic.

    python3 bench/generic_terms.py ALL_ENTRIES.json SCORES.tsv MAPPING.json...

ALL_ENTRIES.json is a mapping file that holds every (article, term) entry
(create_search_chains with LOW 1 and a HIGH no count reaches); a term is
generic when it stands under more than 10 % of its articles. SCORES.tsv is a
score table (--scores) whose rows give each article's chain count n_a; the
popular articles are the 10 with the most chains. For each MAPPING.json,
prints per band the entries it holds, those under a popular article, and how
many of these are generic.
"""
import csv
import json
import sys


def main():
    everything = json.load(open(sys.argv[1]))
    articles_of = {}
    for band in everything.values():
        for article, terms in band.items():
            for term in terms:
                articles_of.setdefault(term, set()).add(article)
    all_articles = {a for band in everything.values() for a in band}
    generic = {t for t, a in articles_of.items() if len(a) > 0.1 * len(all_articles)}
    chains = {}
    with open(sys.argv[2], newline="") as f:
        for row in csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE):
            chains[row["article"]] = int(row["n_a"])
    popular = set(sorted(chains, key=lambda a: -chains[a])[:10])
    print("%d articles, %d terms, %d generic (under more than 10 %% of the articles); "
          "popular: the 10 articles with the most chains (%s chains)"
          % (len(all_articles), len(articles_of), len(generic),
             ", ".join(str(chains[a]) for a in sorted(popular, key=lambda a: -chains[a]))))
    for path in sys.argv[3:]:
        parts = []
        for name, band in json.load(open(path)).items():
            entries = sum(len(t) for t in band.values())
            at_popular = [t for a, terms in band.items() if a in popular for t in terms]
            parts.append("%s %d entries, %d under popular articles, %d of them generic"
                         % (name, entries, len(at_popular),
                            sum(1 for t in at_popular if t in generic)))
        print("%s: %s" % (path.rsplit("/", 1)[-1], "; ".join(parts)))


if __name__ == "__main__":
    main()
