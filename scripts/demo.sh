#!/usr/bin/env bash
# Installs what is needed, builds search-vocab and runs buildphrase on the
# sample corpus in examples/, writing fresh lists to out/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh -DBUILD_TESTING=OFF

mkdir -p out
rm -f out/synonyms.txt out/phrases.txt  # the command appends; start afresh
build/bin/search-vocab buildphrase examples/sample-corpus.txt \
  out/synonyms.txt out/phrases.txt

echo
echo "buildphrase examples/sample-corpus.txt: $(wc -l <out/phrases.txt) phrases"
echo
echo "out/phrases.txt (first 10 lines):"
head -n 10 out/phrases.txt | sed 's/^/  /'
echo
echo "out/synonyms.txt (first 10 lines):"
head -n 10 out/synonyms.txt | sed 's/^/  /'
