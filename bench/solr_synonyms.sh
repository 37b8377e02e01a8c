#!/usr/bin/env bash
# Measures what a synonym list costs a real Solr: start-up time, heap in use
# once started and after a full garbage collection, for an empty list, the
# full list of a corpus and lists cut with buildphrase's options, in one run.
#
#   bash bench/solr_synonyms.sh [CORPUS]   (default: the 100 MB corpus of
#                                            bench/make_corpus.sh)
#
# Solr runs the synonyms core of tests/solr/solrhome (query-time
# SynonymGraphFilter) with 1 GB of heap, as scripts/solr.sh does. The full
# list of 100 MB of text takes over a minute to load: not for CI.
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=${1:-bench/data/corpus-100M.txt}
[ -s "$corpus" ] || bash bench/make_corpus.sh 100 "$corpus" >&2

BUILD_DIR=build-bench TARGET=search-vocab bash scripts/build.sh \
  -DBUILD_TESTING=OFF >&2
bash scripts/solr.sh build
bin=$PWD/build-bench/bin/search-vocab
work=$(mktemp -d)
. bench/solr_env.sh
cleanup() {
  solr_stop
  rm -rf "$work"
}
trap cleanup EXIT

# Prints "seconds heap_mb" for Solr started with the synonym list $1.
measure_solr() {
  rm -rf "$work/home"
  cp -r tests/solr/solrhome "$work/home"
  cp "$1" "$work/home/synonyms/conf/synonyms.txt"
  local start end
  start=$(date +%s.%N)
  solr_start "$work" 1g 0
  end=$(date +%s.%N)
  local before_kb after_kb
  before_kb=$(heap_used_kb)
  jcmd "$solr_pid" GC.run >/dev/null
  after_kb=$(heap_used_kb)
  solr_stop
  awk -v s="$start" -v e="$end" -v b="$before_kb" -v a="$after_kb" \
    'BEGIN { printf "%.1f %.0f %.0f\n", e - s, b / 1024, a / 1024 }'
}

# Heap in use of the running Solr, from "garbage-first heap total 1048576K,
# used 123456K".
heap_used_kb() {
  jcmd "$solr_pid" GC.heap_info | awk '/ used /{
    for (i = 1; i <= NF; i++) if ($i == "used") { sub(/K,?/, "", $(i + 1)); print $(i + 1); exit } }'
}

# A first start reads Solr's jars from disk; it is not counted.
: >"$work/empty.txt"
measure_solr "$work/empty.txt" >/dev/null

cases=(
  "none|"
  "full|"
  "--min-score 10.83|--min-score 10.83"
  "--attraction --min-count 3|--attraction --min-count 3"
  "--attraction --min-count 3 --top 100000|--attraction --min-count 3 --top 100000"
  "--attraction --min-count 3 --top 20000|--attraction --min-count 3 --top 20000"
)
printf '| %s | %s | %s | %s | %s | %s |\n' list "synonym lines" "file" \
  "Solr start-up" "heap in use when started" "heap after a full GC"
printf '|---|---|---|---|---|---|\n'
for c in "${cases[@]}"; do
  name=${c%%|*}
  opts=${c#*|}
  list=$work/syn.txt
  rm -f "$list" "$work/phrases.txt"
  if [ "$name" = none ]; then
    : >"$list"
  else
    # shellcheck disable=SC2086  # the options are words
    "$bin" buildphrase $opts "$corpus" "$list" "$work/phrases.txt"
  fi
  measure_solr "$list" >"$work/measured"
  read -r seconds heap_mb live_mb <"$work/measured"
  printf '| %s | %d | %s | %s s | %s MB | %s MB |\n' "$name" \
    "$(wc -l <"$list")" "$(numfmt --to=iec --suffix=B "$(stat -c %s "$list")")" \
    "$seconds" "$heap_mb" "$live_mb"
done
