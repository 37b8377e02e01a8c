#!/usr/bin/env bash
# Times `search-vocab resolve_redirects` on a mapping file whose every key
# the redirect cache already answers (no request: the prefix is a loopback
# port nobody listens on, so a request would fail the run), at a small and
# a large number of articles, and `/usr/bin/python3` reading the same two
# files with `json.load` in the same run. Prints the median wall time and
# the peak memory of each, and the ratios; fails when the large run takes
# more than 12 times the small one or more than twice Python's read.
#
#   [ROUNDS=3] bash bench/run_redirect_cache.sh [SMALL] [LARGE]   (default: 100000 1000000)
#
# With LARGE set to 0 only SMALL is run (and compared with Python).
# SEARCH_VOCAB=path/to/search-vocab skips the build.
set -euo pipefail
cd "$(dirname "$0")/.."
small=${1:-100000}
large=${2:-1000000}
rounds=${ROUNDS:-3}

if [ -z "${SEARCH_VOCAB:-}" ]; then
  bash scripts/install-deps.sh time python3
  BUILD_DIR=build-bench bash scripts/build.sh -DBUILD_TESTING=OFF
fi
bin=${SEARCH_VOCAB:-$PWD/build-bench/bin/search-vocab}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Port 1 takes no connection: any key the cache did not answer fails the run.
prefix="http://127.0.0.1:1/halvane/v11/article?"

# N articles in two bands (every fourth one in both), the cache answering
# each: most stay, one in twenty moves to the next article, one in twenty
# is gone. Written as the tool writes them.
make_files() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import json, sys
n, out = int(sys.argv[1]), sys.argv[2]
low = {"p=%d" % k: ["term%d" % k, "word%d" % (k % 997), "topic%d" % (k % 31)]
       for k in range(1, n + 1)}
high = {"p=%d" % k: ["high%d" % (k % 101), "term%d" % k]
        for k in range(1, n + 1, 4)}
cache = {}
for k in range(1, n + 1):
    key = "p=%d" % k
    cache[key] = None if k % 20 == 0 else (
        "p=%d" % (k + 1) if k % 20 == 1 and k < n else key)
with open(out + "/map.json", "w") as f:
    json.dump({"conceptTermsLowFreq": low, "conceptTermsHighFreq": high}, f)
with open(out + "/redirects.json", "w") as f:
    json.dump(cache, f)
PY
}

# "SECONDS KBYTES" of one command run under /usr/bin/time -v; the command's
# status.
timed() {
  local status=0
  /usr/bin/time -v -o "$work/time.txt" "$@" 2>>"$work/stderr.txt" >/dev/null ||
    status=$?
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0
                               for (i = 1; i <= n; i++) s = s * 60 + p[i] }
    /Maximum resident set size/ { kb = $2 }
    END { printf "%.2f %d\n", s, kb }' "$work/time.txt"
  return "$status"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Sets tool_s, tool_kb, python_s, python_kb for N articles.
measure() {
  local n=$1 dir="$work/$1" run="$work/run" tool=() python=() r
  mkdir "$dir"
  make_files "$n" "$dir"
  for ((r = 0; r < rounds; r++)); do
    rm -rf "$run" && cp -r "$dir" "$run"
    : >"$work/stderr.txt"
    tool+=("$(cd "$run" && timed "$bin" resolve_redirects map.json "$prefix")") || {
      echo "resolve_redirects failed:" >&2
      cat "$work/stderr.txt" >&2
      exit 1
    }
    grep -q " $n keys: .*; $n answered from the cache$" "$work/stderr.txt" || {
      echo "the cache did not answer every key:" >&2
      cat "$work/stderr.txt" >&2
      exit 1
    }
    python+=("$(timed /usr/bin/python3 -c \
      'import json, sys; json.load(open(sys.argv[1])); json.load(open(sys.argv[2]))' \
      "$dir/map.json" "$dir/redirects.json")")
  done
  tool_s=$(printf '%s\n' "${tool[@]}" | cut -d' ' -f1 | median)
  tool_kb=$(printf '%s\n' "${tool[@]}" | cut -d' ' -f2 | median)
  python_s=$(printf '%s\n' "${python[@]}" | cut -d' ' -f1 | median)
  python_kb=$(printf '%s\n' "${python[@]}" | cut -d' ' -f2 | median)
  echo "$n articles ($(du -b "$dir/map.json" | cut -f1) + $(du -b "$dir/redirects.json" | cut -f1) bytes), median of $rounds:"
  echo "  resolve_redirects:  ${tool_s} s, ${tool_kb} KB peak"
  echo "  python3 json.load:  ${python_s} s, ${python_kb} KB peak"
  echo "  ratio to python:    $(ratio "$tool_s" "$python_s")"
  rm -rf "$dir" "$run"
}

ratio() { /usr/bin/python3 -c "print('%.2f' % ($1 / max($2, 0.01)))"; }

measure "$small"
small_s=$tool_s
[ "$large" -gt 0 ] || exit 0
measure "$large"
growth=$(ratio "$tool_s" "$small_s")
to_python=$(ratio "$tool_s" "$python_s")
echo "$large articles against $small: ${growth}x the time (required <= 12)"
echo "$large articles against python: ${to_python}x the time (required <= 2)"
/usr/bin/python3 -c "import sys; sys.exit(0 if $growth <= 12 and $to_python <= 2 else 1)"
