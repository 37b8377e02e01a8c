#!/usr/bin/env bash
# Installs what is needed, builds search-vocab and runs both jobs on the
# samples in examples/: buildphrase on the sample corpus, and
# create_search_chains against a local Solr that the demo starts, fills with
# the sample search events and stops again. Outputs go to out/, with a
# report of each run (out/report.html, out/chains-report.html).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
TARGET=search-vocab bash scripts/build.sh
bin=build/bin/search-vocab
mkdir -p out
rm -f out/synonyms.txt out/phrases.txt  # buildphrase appends; start afresh

echo
echo "== buildphrase --report out/report.html examples/sample-corpus.txt out/synonyms.txt out/phrases.txt"
"$bin" buildphrase --report out/report.html examples/sample-corpus.txt \
  out/synonyms.txt out/phrases.txt
echo "$(wc -l <out/phrases.txt) phrases; the first ten:"
head -n 10 out/phrases.txt | sed 's/^/  /'
echo "and their synonym lines:"
head -n 10 out/synonyms.txt | sed 's/^/  /'

echo
echo "== starting a local Solr (a minute the first time: Maven fetches it)"
trap 'bash scripts/solr.sh stop out/solr' EXIT
base=$(bash scripts/solr.sh start out/solr)
core=$base/analytics
echo "Solr is at $base (PID $(cat out/solr/solr.pid)); indexing examples/sample-events.json"
curl -sS -f -o /dev/null -H 'Content-Type: application/json' \
  --data-binary @examples/sample-events.json "$core/update?commit=true"

echo
echo "== create_search_chains --report out/chains-report.html $core out/concept-terms.json 36500 2 10"
"$bin" create_search_chains --report out/chains-report.html "$core" \
  out/concept-terms.json 36500 2 10
echo "out/concept-terms.json:"
python3 -m json.tool out/concept-terms.json | sed 's/^/  /'

echo
echo "Outputs: out/phrases.txt, out/synonyms.txt, out/concept-terms.json"
echo "Reports (open in a browser): $PWD/out/report.html, $PWD/out/chains-report.html"
echo "Stopping Solr."
