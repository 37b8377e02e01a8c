#!/usr/bin/env bash
# Times `search-vocab resolve_redirects --jobs 16` on unknown article keys
# against a loopback site that answers each HEAD after a delay, and
# `curl --parallel --parallel-max 16 -I` on the same URLs in the same run.
# Prints both wall times and their ratio; fails when the ratio is above 1.3.
#
#   bash bench/run_redirects.sh [KEYS] [DELAY_MS]     (default: 1000 20)
#
# SEARCH_VOCAB=path/to/search-vocab skips the build.
set -euo pipefail
cd "$(dirname "$0")/.."
keys=${1:-1000}
delay=${2:-20}

if [ -z "${SEARCH_VOCAB:-}" ]; then
  bash scripts/install-deps.sh curl python3
  BUILD_DIR=build-bench bash scripts/build.sh -DBUILD_TESTING=OFF
fi
bin=${SEARCH_VOCAB:-$PWD/build-bench/bin/search-vocab}
work=$(mktemp -d)
site_pid=
cleanup() {
  # The stopped site's status (143) is no failure of the benchmark.
  if [ -n "$site_pid" ]; then
    kill "$site_pid" 2>/dev/null || true
    wait "$site_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

python3 bench/slow_site.py "$work/port" "$delay" &
site_pid=$!
for _ in $(seq 100); do [ -f "$work/port" ] && break; sleep 0.1; done
prefix="http://127.0.0.1:$(cat "$work/port")/halvane/v11/article?"

python3 - "$keys" "$prefix" "$work" <<'PY'
import json, sys
keys, prefix, work = int(sys.argv[1]), sys.argv[2], sys.argv[3]
band = {"p=%d" % k: ["term%d" % k] for k in range(1, keys + 1)}
with open(work + "/map.json", "w") as f:
    json.dump({"conceptTerms": band}, f)
with open(work + "/curl.cfg", "w") as f:
    for k in range(1, keys + 1):
        f.write('url = "%sp=%d"\noutput = "/dev/null"\n' % (prefix, k))
PY

seconds() { date +%s.%N; }
elapsed() { python3 -c "print('%.2f' % ($2 - $1))"; }

t0=$(seconds)
curl -sS --no-progress-meter -I --parallel --parallel-max 16 -K "$work/curl.cfg"
t1=$(seconds)
mkdir "$work/16" "$work/1"
cp "$work/map.json" "$work/16/"
cp "$work/map.json" "$work/1/"
(cd "$work/16" && "$bin" resolve_redirects --jobs 16 map.json "$prefix")
t2=$(seconds)
(cd "$work/1" && "$bin" resolve_redirects --jobs 1 map.json "$prefix")
t3=$(seconds)
cmp -s "$work/16/map.json" "$work/1/map.json" &&
  cmp -s "$work/16/redirects.json" "$work/1/redirects.json" ||
  { echo "--jobs 16 and --jobs 1 wrote different files" >&2; exit 1; }

curl_s=$(elapsed "$t0" "$t1")
jobs16_s=$(elapsed "$t1" "$t2")
jobs1_s=$(elapsed "$t2" "$t3")
ratio=$(python3 -c "print('%.2f' % ($jobs16_s / $curl_s))")
echo "$keys keys, ${delay} ms a HEAD"
echo "curl --parallel-max 16:           ${curl_s} s"
echo "resolve_redirects --jobs 16:      ${jobs16_s} s (ratio ${ratio}, required <= 1.3)"
echo "resolve_redirects --jobs 1:       ${jobs1_s} s (the same files as --jobs 16)"
python3 -c "import sys; sys.exit(0 if $ratio <= 1.3 else 1)"
