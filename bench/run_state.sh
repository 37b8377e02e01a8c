#!/usr/bin/env bash
# Times a nightly `create_search_chains --state` run against a run from
# scratch over the same 30-day window, on a real Solr holding generated
# events: DAYS+1 days of PER_DAY events each, the last ending 10 minutes ago.
#
#   [DAYS=30] bash bench/run_state.sh [PER_DAY] [SSIDS]
#   (default: 200000 100000)
#
# The first run with a state reads the first DAYS days (its --lag holds the
# last day back, as if it had not been indexed yet); the next run reads only
# that day. Then a run from scratch reads the whole window again. Printed:
# the wall time and peak memory of each, the ratio (goal <= 0.1), the state
# file's size, and whether both mapping files are one.
set -euo pipefail
cd "$(dirname "$0")/.."
per_day=${1:-200000}
ssids=${2:-100000}
days=${DAYS:-30}
day_ms=86400000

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

now=$(($(date +%s) * 1000))
events=$((per_day * (days + 1)))
step=$((day_ms / per_day))
start=$((now - 600000 - step * events))
python3 bench/make_events.py "$events" "$ssids" "$work/events" "$start" "$step"

cp -r tests/solr/solrhome "$work/home"
solr_start "$work" 2g
core=$(solr_url "$work")/analytics
echo "Solr at $core; indexing $days+1 days of $per_day events"
for f in "$work"/events/events-*.json; do
  curl -sS -f -o /dev/null -H 'Content-Type: application/json' \
    --data-binary @"$f" "$core/update"
done
curl -sS -f -o /dev/null "$core/update?commit=true"

run() {  # NAME ARGS...: times one run in $work, as NAME.time
  local name=$1
  shift
  (cd "$work" && /usr/bin/time -f '%e %M' -o "$work/$name.time" \
    "$bin" create_search_chains --cursor "$@" "$core" "$name.json" "$days" 2 10 >/dev/null)
}
# The first night: the window but its last day, which starts at `cut`.
cut=$((start + step * per_day * days))
run first --state state.json --lag $((($(date +%s) * 1000 - cut) / 60000 + 1))
run incremental --state state.json
run scratch
cmp -s "$work/incremental.json" "$work/scratch.json" && same=yes || same=no
read -r iw im <"$work/incremental.time"
read -r sw sm <"$work/scratch.time"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v iw="$iw" -v im="$im" -v sw="$sw" -v sm="$sm" -v s="$(wc -c <"$work/state.json")" -v same="$same" 'BEGIN {
  printf "incremental run %.2f s, peak %.0f MiB; from scratch %.2f s, peak %.0f MiB (ratio %.3f, goal <= 0.1)\n", iw, im / 1024, sw, sm / 1024, iw / sw
  printf "state file %.1f MiB; mapping files the same: %s\n", s / 1048576, same }'
