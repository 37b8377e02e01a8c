#!/usr/bin/env bash
# Times `search-vocab buildphrase` against `wc -w` on the same corpus, in the
# same run, and reports wall-time and peak-memory ratios.
#
#   bash bench/run_buildphrase.sh [SIZE_MB...]     (default: 10 100)
#
# Each corpus of SIZE_MB megabytes comes from bench/make_corpus.sh. Every
# command runs three times after a warm-up read; the fastest run counts.
set -euo pipefail
cd "$(dirname "$0")/.."
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10 100)

bash scripts/install-deps.sh time libbenchmark-dev
BUILD_DIR=build-bench bash scripts/build.sh -DBUILD_TESTING=OFF \
  -DSEARCH_VOCAB_BENCHMARKS=ON
bin=build-bench/bin/search-vocab
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints "seconds peak_kib" for the fastest of three runs of a command.
measure() {
  local best="" best_rss=0
  for _ in 1 2 3; do
    /usr/bin/time -v "$@" >/dev/null 2>"$work/time" || {
      cat "$work/time" >&2
      return 1
    }
    local wall rss
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {
      n = split($2, t, ":"); s = 0
      for (i = 1; i <= n; i++) s = s * 60 + t[i]
      print s }' "$work/time")
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
    if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN {exit !(a < b)}'; then
      best=$wall
      best_rss=$rss
    fi
    rm -f "$work/syn.txt" "$work/phrases.txt"
  done
  echo "$best $best_rss"
}

printf '%-8s %10s %10s %8s %10s %12s\n' corpus "wc -w s" "build s" ratio "peak MiB" "peak/corpus"
for mb in "${sizes[@]}"; do
  corpus=bench/data/corpus-${mb}M.txt
  [ -s "$corpus" ] || bash bench/make_corpus.sh "$mb" "$corpus" >&2
  cat "$corpus" >/dev/null
  read -r wc_s _ < <(measure env LC_ALL=C.UTF-8 wc -w "$corpus")
  read -r sv_s sv_kib < <(measure "$bin" buildphrase "$corpus" \
    "$work/syn.txt" "$work/phrases.txt")
  bytes=$(stat -c %s "$corpus")
  awk -v mb="$mb" -v w="$wc_s" -v s="$sv_s" -v k="$sv_kib" -v b="$bytes" 'BEGIN {
    printf "%-8s %10.2f %10.2f %8.2f %10.1f %12.2f\n",
      mb "M", w, s, s / w, k / 1024, k * 1024 / b }'
done
