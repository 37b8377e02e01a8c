#!/usr/bin/env bash
# A million events of 100,000 visitors in a real Solr: create_search_chains
# reads all ten pages, and its peak memory stays that of one page plus the
# chains, whatever the number of pages.
#
#   bash tests/load_test.sh SEARCH_VOCAB_BINARY
set -euo pipefail
bin=$1
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'bash "$root/scripts/solr.sh" stop "$work/solr"; rm -rf "$work"' EXIT

python3 "$root/bench/make_events.py" 1000000 100000 "$work/events"
base=$(bash "$root/scripts/solr.sh" start "$work/solr")
core=$base/analytics
for f in "$work"/events/events-*.json; do
  curl -sS -f -o /dev/null -H 'Content-Type: application/json' \
    --data-binary @"$f" "$core/update"
done
curl -sS -f -o /dev/null "$core/update?commit=true"

run() {  # DAYS -> peak KiB; the mapping file in $work/out.json
  (cd "$work" && /usr/bin/time -f '%M' -o "$work/peak" \
    "$bin" create_search_chains "$core" out.json "$1" 2 10 >"$work/stdout")
  grep -qx 'Searched all current entries' "$work/stdout"
  cat "$work/peak"
}
all=$(run 100000)
lines=$(python3 - "$work/out.json" <<'PY'
import json, sys
bands = json.load(open(sys.argv[1]))
print(sum(len(a) for b in bands.values() for a in b.values()))
PY
)
echo "1,000,000 events: peak $((all / 1024)) MiB, $lines terms in the bands"
[ "$lines" -gt 1000 ]
# One page of 100,000 events is some 30 MB of JSON and its parse; the chain
# state of 100,000 visitors a few tens of MB. Allow 400 MiB in all.
[ "$all" -lt $((400 * 1024)) ]
echo "load: ok"
