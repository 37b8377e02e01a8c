#!/usr/bin/env bash
# Installs search-vocab into a fresh prefix and runs the installed binary
# from an unrelated working directory: it must find its language data beneath
# the prefix, and a copy of it elsewhere must not.
set -euo pipefail
cmake=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
test -x "$work/prefix/bin/search-vocab"
test -f "$work/prefix/share/search-vocab/langdata/stopwords-en.txt"
test -f "$work/prefix/share/search-vocab/langdata/punkt-en.txt"
test -f "$work/prefix/share/man/man1/search-vocab.1"

mkdir "$work/run"
cd "$work/run"
printf 'Open the sales report.\nThe sales report lists totals.\n' >corpus.txt
"$work/prefix/bin/search-vocab" buildphrase corpus.txt syn.txt phrases.txt
grep -qx 'sales report' phrases.txt
grep -qx 'sales report,salesreport' syn.txt

cp "$work/prefix/bin/search-vocab" "$work/copy"
if "$work/copy" buildphrase corpus.txt syn2.txt phrases2.txt 2>err.txt; then
  echo "a copy outside the installed layout ran without ./langdata" >&2
  exit 1
fi
grep -q 'langdata/stopwords-en.txt' err.txt
test ! -e syn2.txt
echo "install layout: ok"
