#!/usr/bin/env bash
# Times `search-vocab buildphrase` against `wc -w` on the same corpus, in the
# same run, and reports the ratios the goals are set in: wall time against
# `wc -w`, peak memory against the corpus size, and time per byte against
# that of the 100 MB corpus of its kind (1.00: time grows linearly with the
# corpus).
#
#   bash bench/run_buildphrase.sh [--runs N] [--gigabyte] [--baseline BIN]
#                                 [SIZE_MB...]
#
# SIZE_MB defaults to 10 100; for each size, two corpora from
# bench/make_corpus.sh are timed side by side: the manuals (NM) and the
# pair-heavy one led by the kernel's documentation (kernel-NM).
# --gigabyte adds a 1 GB corpus, the 100 MB one ten times over, made in a
# temporary directory and removed afterwards. The two commands run in turn,
# N times each (default 5), after a warm-up read; medians count, as the
# machine may be shared. The load average is printed with the table.
# --baseline BIN also times another build of search-vocab (an older
# commit's, say) in the same turns, and prints its time, ratio and peak
# beside this tree's.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=5
gigabyte=false
baseline=""
sizes=()
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --gigabyte) gigabyte=true; shift ;;
    --baseline) baseline=$(realpath "$2"); shift 2 ;;
    *) sizes+=("$1"); shift ;;
  esac
done
[ ${#sizes[@]} -gt 0 ] || sizes=(10 100)
$gigabyte && [[ " ${sizes[*]} " != *" 100 "* ]] && sizes+=(100)

bash scripts/install-deps.sh time libbenchmark-dev
BUILD_DIR=build-bench bash scripts/build.sh -DBUILD_TESTING=OFF \
  -DSEARCH_VOCAB_BENCHMARKS=ON
bin=build-bench/bin/search-vocab
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Appends "seconds peak_kib" of one run of a command to the file $1.
run_once() {
  local out=$1
  shift
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
    cat "$work/err" "$work/time" >&2
    return 1
  }
  tail -n 1 "$work/time" >>"$out"
  rm -f "$work/syn.txt" "$work/phrases.txt"
}

# The median of column $2 of the file $1.
median() {
  sort -g -k "$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c }
    END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

corpora=()
for mb in "${sizes[@]}"; do
  corpus=bench/data/corpus-${mb}M.txt
  [ -s "$corpus" ] || bash bench/make_corpus.sh "$mb" "$corpus" >&2
  kernel=bench/data/corpus-kernel-${mb}M.txt
  [ -s "$kernel" ] || bash bench/make_corpus.sh --kernel "$mb" "$kernel" >&2
  corpora+=("$corpus" "$kernel")
done
if $gigabyte; then
  for _ in 1 2 3 4 5 6 7 8 9 10; do cat bench/data/corpus-100M.txt; done \
    >"$work/corpus-1000M.txt"
  corpora+=("$work/corpus-1000M.txt")
fi

echo "medians of $runs runs each, wc -w and buildphrase in turn;" \
  "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-12s %9s %9s %8s %9s %12s %10s' corpus "wc -w s" "build s" \
  "ratio" "peak MiB" "peak/corpus" "s per MB"
[ -z "$baseline" ] || printf ' %9s %8s %9s' "base s" "ratio" "peak MiB"
printf '\n'

rows=$work/rows
for corpus in "${corpora[@]}"; do
  cat "$corpus" >/dev/null
  : >"$work/wc" && : >"$work/sv" && : >"$work/base"
  for _ in $(seq "$runs"); do
    run_once "$work/wc" env LC_ALL=C.UTF-8 wc -w "$corpus"
    run_once "$work/sv" "$bin" buildphrase "$corpus" "$work/syn.txt" \
      "$work/phrases.txt"
    [ -z "$baseline" ] || run_once "$work/base" "$baseline" buildphrase \
      "$corpus" "$work/syn.txt" "$work/phrases.txt"
  done
  bytes=$(stat -c %s "$corpus")
  awk -v name="$(basename "$corpus" .txt | sed 's/corpus-//')" \
    -v w="$(median "$work/wc" 1)" -v s="$(median "$work/sv" 1)" \
    -v k="$(median "$work/sv" 2)" -v b="$bytes" \
    -v o="$([ -z "$baseline" ] || median "$work/base" 1)" \
    -v ok="$([ -z "$baseline" ] || median "$work/base" 2)" 'BEGIN {
      printf "%-12s %9.2f %9.2f %8.2f %9.1f %12.2f %10.4f",
        name, w, s, s / w, k / 1024, k * 1024 / b, s / (b / 1e6)
      if (o != "") printf " %9.2f %8.2f %9.1f", o, o / w, ok / 1024
      printf "\n"
      print name, s / (b / 1e6) >> "'"$rows"'" }'
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
# Linearity: time per byte of each corpus against the 100 MB one of its kind.
awk '{ per[$1] = $2; order[NR] = $1 }
  END { for (i = 1; i <= NR; i++) {
          kind = order[i] ~ /^kernel-/ ? "kernel-100M" : "100M"
          if (kind in per)
            printf "time per byte, %s against %s: %.2f\n", order[i], kind,
              per[order[i]] / per[kind] } }' "$rows"
