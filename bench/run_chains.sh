#!/usr/bin/env bash
# Times `search-vocab create_search_chains` over a real Solr holding
# generated search-analytics events, against curl fetching the same pages to
# /dev/null in the same run; then the cursor mode (`--cursor`) against the
# default, and the time of each page request by start and by cursorMark.
#
#   [ROUNDS=5] [SCORES="g2 npmi lift"] bash bench/run_chains.sh [EVENTS] [SSIDS]
#   (default: 1000000 100000)
#
# With SCORES, each score's run (`--score S --scores FILE`) is then timed
# against the default in alternating rounds, and the entries of each band
# are counted by raw counts and by each score.
set -euo pipefail
cd "$(dirname "$0")/.."
events=${1:-1000000}
ssids=${2:-100000}

bash scripts/install-deps.sh time curl python3
BUILD_DIR=build-bench bash scripts/build.sh -DBUILD_TESTING=OFF
bash scripts/solr.sh build
bin=$PWD/build-bench/bin/search-vocab
work=$(mktemp -d)
. bench/solr_env.sh
cleanup() {
  solr_stop
  rm -rf "$work"
}
trap cleanup EXIT

data=bench/data/events-$events-$ssids
[ -d "$data" ] || python3 bench/make_events.py "$events" "$ssids" "$data"

cp -r tests/solr/solrhome "$work/home"
solr_start "$work" 2g
core=$(solr_url "$work")/analytics
echo "Solr at $core; indexing $events events"
for f in "$data"/events-*.json; do
  curl -sS -f -o /dev/null -H 'Content-Type: application/json' \
    --data-binary @"$f" "$core/update"
done
curl -sS -f -o /dev/null "$core/update?commit=true"

fields=_ssid,_time,_type,_word,_link,_attn,_athr,_acls
filter='(_type:1%20AND%20_athr:[*%20TO%20*]%20AND%20-_athr:*undefined*%20AND%20-_athr:*start=*)%20OR%20_type:2'
fetch_pages() {
  local start=0 found
  found=$(curl -sS -g "$core/select?wt=json&q=*:*&fq=$filter&rows=0" |
    python3 -c 'import json,sys; print(json.load(sys.stdin)["response"]["numFound"])')
  while :; do
    curl -sS -g -f -o /dev/null \
      "$core/select?wt=json&q=*:*&fq=$filter&sort=_time%20asc&fq=_time:[0%20TO%20*]&start=$start&rows=100000&fl=$fields"
    start=$((start + 100000))
    [ "$start" -lt "$found" ] || break
  done
}

# Warm Solr's caches the same way for both, then alternate curl and
# create_search_chains ($ROUNDS rounds, default 5): the figures are medians,
# each ratio taken within its round, so that load from elsewhere on the
# machine weighs on both alike.
fetch_pages
rounds=${ROUNDS:-5}
: >"$work/rounds"
for _ in $(seq "$rounds"); do
  /usr/bin/time -f '%e %U %S' -o "$work/curl.time" bash -c "$(declare -f fetch_pages); core='$core' filter='$filter' fields='$fields' fetch_pages"
  (cd "$work" && /usr/bin/time -f '%e %U %S %M' -o "$work/sv.time" \
    "$bin" create_search_chains "$core" out.json 100000 2 10 >/dev/null)
  echo "$(cat "$work/curl.time") $(cat "$work/sv.time")" >>"$work/rounds"
done
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
c_wall=$(awk '{ print $1 }' "$work/rounds" | median)
s_wall=$(awk '{ print $4 }' "$work/rounds" | median)
ratio=$(awk '{ print $4 / $1 }' "$work/rounds" | median)
cpu=$(awk '{ print 100 * ($5 + $6) / $4 }' "$work/rounds" | median)
c_cpu=$(awk '{ print 100 * ($2 + $3) / $1 }' "$work/rounds" | median)
s_kib=$(awk '{ print $7 }' "$work/rounds" | median)
awk -v cw="$c_wall" -v sw="$s_wall" -v r="$ratio" -v c="$cpu" -v k="$s_kib" -v cc="$c_cpu" \
  -v n="$events" -v m="$rounds" 'BEGIN {
  printf "events %d, median of %d alternating rounds: curl pages %.2f s, create_search_chains %.2f s (ratio %.2f, required <= 1.1), ", n, m, cw, sw, r
  printf "its CPU %.1f%% of wall (required <= 10%%), peak %.0f MiB\n", c, k / 1024
  printf "curl'"'"'s own CPU, receiving the same pages: %.1f%% of its wall\n", cc }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "mapping file: $(wc -c <"$work/out.json") bytes"

# The cursor mode against the default, in the same run.
(cd "$work" && /usr/bin/time -f '%e' -o "$work/cursor.time" \
  "$bin" create_search_chains --cursor "$core" cursor.json 100000 2 10 >/dev/null)
cmp -s "$work/out.json" "$work/cursor.json" ||
  { echo "--cursor wrote another mapping file" >&2; exit 1; }
read -r k_wall <"$work/cursor.time"
awk -v sw="$s_wall" -v kw="$k_wall" 'BEGIN {
  printf "create_search_chains --cursor %.2f s, default %.2f s (ratio %.2f); same mapping file\n", kw, sw, kw / sw }'
for mode in start cursor; do python3 bench/page_times.py "$core" "$mode"; done

# Each score against raw counts, alternating, ROUNDS rounds: the median of the
# ratios taken within a round, and how many entries each band holds.
[ -n "${SCORES:-}" ] || exit 0
band_sizes() {
  python3 -c 'import json, sys
bands = json.load(open(sys.argv[1]))
print(", ".join("%s %d" % (b, sum(map(len, a.values()))) for b, a in bands.items()))' "$1"
}
echo "raw counts: $(band_sizes "$work/out.json")"
for score in $SCORES; do
  : >"$work/score.rounds"
  for _ in $(seq "$rounds"); do
    (cd "$work" && /usr/bin/time -f '%e' -o "$work/plain.time" \
      "$bin" create_search_chains "$core" plain.json 100000 2 10 >/dev/null)
    (cd "$work" && /usr/bin/time -f '%e' -o "$work/scored.time" \
      "$bin" create_search_chains --score "$score" --scores "scores-$score.tsv" \
      "$core" "score-$score.json" 100000 2 10 >/dev/null)
    echo "$(cat "$work/plain.time") $(cat "$work/scored.time")" >>"$work/score.rounds"
  done
  p_wall=$(awk '{ print $1 }' "$work/score.rounds" | median)
  q_wall=$(awk '{ print $2 }' "$work/score.rounds" | median)
  q_ratio=$(awk '{ print $2 / $1 }' "$work/score.rounds" | median)
  awk -v s="$score" -v p="$p_wall" -v q="$q_wall" -v r="$q_ratio" 'BEGIN {
    printf "--score %s %.2f s, raw counts %.2f s (ratio %.3f, required <= 1.05)\n", s, q, p, r }'
  echo "--score $score: $(band_sizes "$work/score-$score.json")"
done

# Generic terms (under more than 10 % of the articles) among the popular
# articles' banded terms, by raw counts and by each score.
(cd "$work" && "$bin" create_search_chains "$core" all.json 100000 1 1000000000 \
  >/dev/null && "$bin" create_search_chains --score g2 --min-score 0 \
  --high-score 0 --scores all.tsv "$core" attracted.json 100000 1 10 >/dev/null)
python3 bench/generic_terms.py "$work/all.json" "$work/all.tsv" "$work/out.json" \
  $(for score in $SCORES; do echo "$work/score-$score.json"; done)
